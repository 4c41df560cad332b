// The plug-in's render threads as a runner of row bands.
#pragma once

#include <cstdint>
#include <functional>

// Runs fill(first, end) over bands that together cover rows [0, rows) once:
// on the render threads when the work, in drawn pixels, is worth handing
// out, else as one band on the calling thread. False when a band failed.
bool runOnRenderThreads(int rows, int64_t pixels, const std::function<bool(int, int)> &fill);
