// The shop's plug-in-wide values; used on the host's main thread only.
#pragma once

#include <wx/string.h>

#include "itemChart.h"

extern ArrayOfCharts g_ChartArray;
extern wxString g_loginUser;
extern wxString g_loginPass;  // held in memory only
extern wxString g_lastInstallDir;
extern int g_adminMode;
// Set once an account request has succeeded; never cleared.
extern bool g_chartListRefreshed;
// The chart set whose install or update is running, or null.
extern itemChartPtr g_activeChart;
