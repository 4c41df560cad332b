// A chart set's configuration value, "name;chartDir;", with the fields
// escaped so that text from the vendor cannot add or move a field.
#pragma once

#include <wx/string.h>

struct ChartRecord {
  wxString productName;
  wxString chartDir;
};

// The value to store: each field with "%" and ";" percent-encoded.
wxString encodeChartRecord(const ChartRecord &record);

// Reads values written escaped and values written before, unescaped: the
// directory is the shortest run of fields at the end that is empty or an
// absolute path, or else the last field; the name is what comes before it.
ChartRecord decodeChartRecord(const wxString &value);
