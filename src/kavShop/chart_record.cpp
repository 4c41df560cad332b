/*
 * Converts a chart set's name and folder to one configuration string and back. Escaping leaves ";"
 * as a separator only, and decoding also copes with unescaped values by looking for the folder
 * from the end.
 */
#include "chart_record.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>

namespace {

wxString escapeField(const wxString &text) {
  wxString out(text);
  // Percent signs go first; otherwise the "%3B" made from ";" would turn into "%253B".
  out.Replace("%", "%25");
  out.Replace(";", "%3B");
  return out;
}

// Only the two escapes this writer makes are undone: other percent signs are
// the field's own.
wxString unescapeField(const wxString &text) {
  wxString out;
  for (size_t i = 0; i < text.length(); ++i) {
    const wxString next = text.Mid(i, 3).Upper();
    if (next == "%3B" || next == "%25") {
      out += next == "%3B" ? ';' : '%';
      // Skipping past the escape means "%253B" becomes "%3B" and is not decoded again to ";".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

wxString joinFields(const wxArrayString &fields, size_t from, size_t to) {
  wxString joined;
  for (size_t i = from; i < to; ++i) joined += (i > from ? ";" : "") + fields[i];
  return joined;
}

}  // namespace

wxString encodeChartRecord(const ChartRecord &record) {
  return escapeField(record.productName) + ";" + escapeField(record.chartDir) + ";";
}

ChartRecord decodeChartRecord(const wxString &value) {
  wxArrayString fields = wxSplit(value, ';', 0);
  if (fields.size() < 2) return {unescapeField(value), wxString()};
  if (value.EndsWith(";")) fields.pop_back();
  if (fields.size() < 2) return {unescapeField(fields[0]), wxString()};

  size_t dirStart = fields.size() - 1;
  // "Name;/a;b;" tries "b", then "/a;b", which is absolute and becomes the folder. Stopping at 1
  // leaves a field for the name.
  for (size_t start = fields.size() - 1; start >= 1; --start) {
    const wxString candidate = joinFields(fields, start, fields.size());
    if (candidate.empty() || wxIsAbsolutePath(candidate)) {
      dirStart = start;
      break;
    }
  }
  return {unescapeField(joinFields(fields, 0, dirStart)),
          unescapeField(joinFields(fields, dirStart, fields.size()))};
}
