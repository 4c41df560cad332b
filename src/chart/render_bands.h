// Work on rows split into bands for the plug-in's render threads.
#pragma once

#include <cstdint>

#include "row_bands.h"

// Runs fill(first, end) over bands that together cover units [0, units)
// once: on the render threads when the job's `pixels` are worth handing
// out, else as one band on the calling thread. False when a band failed or
// threw. A RowBands for the view's buffer.
bool runInBands(int units, int64_t pixels, BandFill fill);
