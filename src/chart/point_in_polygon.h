// Whether a position lies inside a coverage polygon of (latitude, longitude)
// float pairs: ray crossing in single precision; a polygon point itself
// counts as inside.
#pragma once

bool IsPointInPolygon(const float *points, int count, float lon, float lat);
