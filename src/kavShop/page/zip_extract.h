// Unpacking a downloaded chart-set archive into its chart directory.
#pragma once

#include <wx/string.h>

// Unpacks every entry of the zip archive below targetDir. True when at least
// one file was written and nothing failed. The archive is refused whole when
// its end record, central directory and local headers disagree, or when one
// entry would land outside targetDir (absolute names, ".." components,
// symbolic links). Entries are checked and unpacked one by one into a staging
// folder inside targetDir and renamed into place only when all have passed,
// so a refused or damaged archive leaves the installed files as they were.
bool ExtractZipFiles(const wxString &archivePath, const wxString &targetDir);
