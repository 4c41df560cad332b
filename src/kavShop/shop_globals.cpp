/*
 * Defines the shop's shared variables with their start values: no charts, no login, no page.
 */
#include "shop_globals.h"

#include "shop_page_link.h"

ArrayOfCharts g_ChartArray;
wxString g_loginUser;
wxString g_loginPass;
wxString g_lastInstallDir;
int g_adminMode = 0;
bool g_chartListRefreshed = false;
itemChartPtr g_activeChart;
ShopPageLink *g_shopPanel = nullptr;
