/*
 * Works out a chart set's status afresh on each call from the refresh flag, updateAvailable and
 * installLocation, and words it for the user.
 */
#include "itemChart.h"

#include "kav_catalogue.h"
#include "shop_model.h"

ChartStatus itemChart::getChartStatus() {
  // The first match wins: before a refresh even an installed set is STAT_REQUESTABLE, and a
  // flagged update outranks STAT_CURRENT.
  if (!g_chartListRefreshed())
    status = STAT_REQUESTABLE;
  else if (updateAvailable)
    status = STAT_STALE;
  else if (!installLocation.empty())
    status = STAT_CURRENT;
  else
    status = STAT_READY_DOWNLOAD;
  return status;
}

wxString itemChart::getStatusString() {
  switch (getChartStatus()) {
    case STAT_CURRENT:
      return kavTr("Installed, Up-to-date.");
    case STAT_STALE:
      return kavTr("Installed, Update available.");
    case STAT_READY_DOWNLOAD:
      return kavTr("Ready for download/install.");
    case STAT_REQUESTABLE:
      return kavTr("Please update Chart List.");
    case STAT_NONE:
      break;
  }
  return wxEmptyString;
}
