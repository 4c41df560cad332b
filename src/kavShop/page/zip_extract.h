// Unpacking a downloaded chart-set archive into its chart directory.
#pragma once

#include <wx/string.h>

// Unpacks every entry of the zip archive below targetDir. True when at least
// one file was written and nothing failed. Entries that would land outside
// targetDir (absolute names, ".." components, symbolic links) fail the
// archive. A file is written under a temporary name and renamed into place
// only when complete, so a damaged archive leaves no half-written chart.
bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir);
