#include "host_background.h"

#include "ocpn_plugin.h"

namespace kavhost {

wxColour hostBackground(int scheme) {
  wxColour day(212, 234, 238);
  GetGlobalColor("UIBCK", &day);
  // Dusk at half the day's light; night darker than any chart's night
  // palette draws its water, so the eye kept for the dark stays kept.
  if (scheme == 2) return wxColour(day.Red() / 2, day.Green() / 2, day.Blue() / 2);
  if (scheme == 3) return wxColour(day.Red() / 24, day.Green() / 24, day.Blue() / 24);
  return day;
}

}  // namespace kavhost
