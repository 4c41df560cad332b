// Formatting of the header lines a chart file carries.
#pragma once

#include <string>
#include <vector>

namespace bapfix {

// "BSB/NA=name,NU=number,RA=w,h,DU=du"
std::string bsbLine(const std::string &name, int width, int height, int du = 254,
                    const std::string &number = "1");
// "KNP/SC=scale,GD=datum,PR=projection,PP=pp,PI=UNKNOWN,SP=UNKNOWN,SK=0.0,TA=90,
//  UN=units,SD=sounding datum,DX=dx,DY=dy" (PP written with "%.6f")
std::string knpLine(int scale, const std::string &datum, const std::string &projection,
                    double projectionParameter, const std::string &units = "METERS",
                    const std::string &soundingDatum = "MEAN LOWER LOW WATER");
// "CED/SE=edition,RE=01,ED=date"
std::string cedLine(const std::string &edition, const std::string &date);
// "DTM/lat,lon" (seconds of arc)
std::string dtmLine(double latSeconds, double lonSeconds);
// "TAG/index,r,g,b" for one of RGB, DAY, DSK, NGT, NGR, GRY, PRC, PRG
std::string paletteLine(const std::string &tag, int index, int r, int g, int b);
// "REF/index,x,y,lat,lon" with nine decimals
std::string refLine(int index, int x, int y, double lat, double lon);
// "PLY/index,lat,lon" with nine decimals
std::string plyLine(int index, double lat, double lon);
// "TAG/order,c0,c1,..." for WPX, WPY, PWX, PWY, coefficients with 17 digits
std::string polynomialLine(const std::string &tag, const std::vector<double> &coefficients,
                           int order = 3);
// A line continued on further physical lines, each indented by `indent` spaces.
std::string continued(const std::string &first, const std::vector<std::string> &rest,
                      int indent = 4);

}  // namespace bapfix
