/*
 * Holds the storage of the shared strings, each empty until assigned.
 */
#include "kav_globals.h"

wxString g_versionText;
wxString g_serverPath;
wxString g_privateDataDir;
