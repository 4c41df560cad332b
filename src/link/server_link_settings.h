// The waits of the server supervisor and link, from the plug-in's
// configuration under "/PlugIns/kav_pi": "ServerPauseMs" for the
// supervisor's pauses, "ServerBudgetMs" for the longest it holds a call,
// "ServerReadLimitMs" for the link's read limit.
#pragma once

class wxConfigBase;

struct ServerLinkSettings {
  int pauseMs = 0;      // 0 keeps the pauses of 500 and 1000 ms
  int budgetMs = 0;     // 0 keeps fifteen seconds
  int readLimitMs = 0;  // 0 keeps ten seconds
};

// Values outside the sensible range fall back to their defaults.
ServerLinkSettings readServerLinkSettings(wxConfigBase *config);
void applyServerLinkSettings(const ServerLinkSettings &settings);
