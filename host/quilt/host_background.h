// The host's colour where no chart draws, in each colour scheme: the day
// background of the host's look, darkened for dusk and night as the
// plotter's own canvas is.
#pragma once

#include <wx/colour.h>

namespace kavhost {

// scheme: rgb 0, day 1, dusk 2, night 3.
wxColour hostBackground(int scheme);

}  // namespace kavhost
