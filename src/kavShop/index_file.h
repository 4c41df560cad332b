// Chart-set index files: reading them and downloading them through the host.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include "itemChart.h"

// Index files of this size or more are not read.
constexpr long long kMaxIndexFileBytes = 10000000;
// The result of an index download that failed where the temporary area's
// disk has less room left than an index may need: the host's download does
// not tell a full disk from other failures.
constexpr int kIndexDiskFull = 0x100;

// The "chart" entries of an index file; empty on any failure.
ArrayOfChartMetaInfo readIndexFile(const wxString &path);

// Downloads the chart set's index (indexURL) into its temporary directory
// through the host's download dialog, shown over `parent` (the page that
// asked). The host's status, 0 on success, or kIndexDiskFull; on success
// `path` receives the local file.
int downloadIndexFile(const itemChart &chart, wxString &path, wxWindow *parent);

// Downloads the chart set's index and reads it into its localIndexFile and
// indexEntries. The download's status, 0 on success.
int fetchIndexFile(itemChart &chart, wxWindow *parent);
