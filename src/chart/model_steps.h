// The steps of making a chart's model, each on the model being made.
#pragma once

#include <vector>

#include "chart_model.h"

// The REF and coverage longitudes, which tell whether the chart crosses 180.
std::vector<double> chartLongitudes(const ChartModel &m);
// The extent of the first coverage table; false when a chart across 180
// has no REF points to tell which way it lies.
bool computeExtent(ChartModel &m);

// A conic chart's own plane, its fitted solution, and the errors of that
// solution at the REF points it was not fitted to.
ConicPlane conicPlane(const ChartModel &m);
bool fitConicSolution(ChartModel &m);
bool leftOutErrors(ChartModel &m);
