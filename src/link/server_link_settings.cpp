/*
 * Turns three configuration entries into waits and hands them to the living supervisor, which must
 * exist first or the values are lost.
 */
#include "server_link_settings.h"

#include <wx/config.h>

#include "server_supervisor.h"
#include "xtr1_inStream.h"

namespace {

constexpr char kPauseKey[] = "/PlugIns/kav_pi/ServerPauseMs";
constexpr char kBudgetKey[] = "/PlugIns/kav_pi/ServerBudgetMs";
constexpr char kReadLimitKey[] = "/PlugIns/kav_pi/ServerReadLimitMs";
// Beyond a minute a wait is a typing error rather than a wish.
constexpr long kMaxWaitMs = 60000;

// A null configuration, an absent key or a value outside the range gives 0, which selects the
// default: 60000 is kept, 60001 becomes 0.
int readWait(wxConfigBase *config, const char *key) {
  long ms = 0;
  if (config && config->Read(key, &ms) && ms >= 1 && ms <= kMaxWaitMs) return int(ms);
  return 0;
}

}  // namespace

ServerLinkSettings readServerLinkSettings(wxConfigBase *config) {
  return {readWait(config, kPauseKey), readWait(config, kBudgetKey),
          readWait(config, kReadLimitKey)};
}

void applyServerLinkSettings(const ServerLinkSettings &settings) {
  setSupervisorPauseMs(settings.pauseMs);
  setSupervisorBudgetMs(settings.budgetMs);
  setLinkReadLimitMs(settings.readLimitMs);
}
