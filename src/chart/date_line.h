// Whether a chart lies across the 180 degree meridian, told from its
// longitudes alone, so that neither its skew nor the order of its points
// can mislead it.
#pragma once

#include <vector>

// True when the longitudes (in any form) span more than half the earth
// written in -180..180 and less once the western ones are written past 180.
bool crossesDateLine(const std::vector<double> &lons);
