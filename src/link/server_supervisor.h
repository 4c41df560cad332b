// Keeps a kavserverd answering for the plug-in: finds it, or starts one
// under a pipe name of this host process, and stops it when unloaded.
#pragma once

#include <wx/string.h>

// The id of the server started last (kept, not used further).
extern long g_serverProcessId;
// The missing-server message box has been shown since the plug-in loaded.
extern bool g_missingServerShown;
// Trace lines of the supervisor on standard output.
extern bool g_supervisorTrace;
// Starts the server with its trace switch "-d".
extern bool g_serverVerbose;

// True when a server answers the liveness test by the time it returns;
// starts one when none answers. May block for about twelve seconds, and
// for no more than fifteen whatever the peer does.
bool validate_server();
// Asks the server on the current pipe name to exit; ignores every failure.
void shutdown_server();

// "OCPN_KAV%04d" from a process id modulo 10000.
wxString serverPipeNameFor(long processId);
// The server path without its enclosing double quotes.
wxString unquotedServerPath(const wxString &quoted);
