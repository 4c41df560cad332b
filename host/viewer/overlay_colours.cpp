/*
 * Returns one of three fixed colour sets by scheme number; any value other than 2 or 3 gets the
 * last, brightest set.
 */
#include "overlay_colours.h"

namespace kavhost {

OverlayColours overlayColours(int scheme) {
  if (scheme == 3)
    return {wxColour(50, 18, 0), wxColour(16, 16, 16), wxColour(30, 30, 30), wxColour(50, 50, 50)};
  if (scheme == 2)
    return {wxColour(128, 48, 0), wxColour(128, 128, 128), wxColour(48, 48, 48), wxColour(0, 0, 0)};
  return {wxColour(255, 96, 0), wxColour(255, 255, 255), wxColour(96, 96, 96), wxColour(0, 0, 0)};
}

}  // namespace kavhost
