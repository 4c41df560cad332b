// Keeps a kavserverd answering for the plug-in: finds it, or starts one
// under a pipe name of this plug-in's own, and stops it when unloaded.
#pragma once

#include <wx/string.h>

#include "supervisor_state.h"

// Both work on the living SupervisorState (supervisor_state.h); without one
// validate_server returns false and shutdown_server does nothing.

// True when a server answers the liveness test by the time it returns;
// starts one when none answers. May block for about twelve seconds, and
// for no more than the budget (fifteen seconds) whatever the peer does. Once it has given up,
// later calls return at once unless a server answers on the current name.
bool validate_server();
// Asks the server this plug-in started to exit; ignores every failure.
void shutdown_server();

// The living supervisor's pauses before the retry, after a start and between
// checks, in ms, from the setting "ServerPauseMs"; 0 or less keeps 500, 1000
// and 1000.
void setSupervisorPauseMs(int ms);
// The longest the living supervisor's validate_server holds its caller, in
// ms, from the setting "ServerBudgetMs"; 0 or less keeps 15000.
void setSupervisorBudgetMs(int ms);

// A pipe name no other host can have: the process id in full and a random
// part, so neither a second host nor a second start finds it taken.
wxString freshServerPipeName(long processId);
// The server path without its enclosing double quotes.
wxString unquotedServerPath(const wxString &quoted);
