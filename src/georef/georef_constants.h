// WGS84 and projection constants shared by the projection functions.
#pragma once

namespace georef {

constexpr double kPi = 3.14159265358979323846;
constexpr double DEG = 0.017453292519943295;                     // radians per degree
constexpr double RAD = 57.29577951308232;                        // degrees per radian
constexpr double kSemiMajor = 6378137;                           // WGS84 a, metres
constexpr double kEcc2 = 0.0066943799901413165;                  // WGS84 e^2
constexpr double kSecondEcc2 = 0.006739496742276434;             // WGS84 e'^2
constexpr double kMercatorRadius = 6375585.745200001;            // z = a * 0.9996
constexpr double kMercatorMetresPerDegree = 111274.96299695627;  // z * pi / 180
constexpr double kMeridianM0 = 6367449.145960817;                // a(1 - e2/4 - 3e4/64 - 5e6/256)
constexpr double kSemiMajorTimesOneMinusEcc2 = 6335439.3272928195;  // a(1 - e^2)
constexpr double kOneMinusEcc2 = 0.9933056200098587;

}  // namespace georef
