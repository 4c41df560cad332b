// The shop's model: one chart set of the account (itemChart), one chart of a
// chart-set index (chartMetaInfo), and the list that holds the chart sets.
#pragma once

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include <memory>
#include <vector>

// A chart set's state as the shop page shows it.
enum ChartStatus {
  STAT_NONE = 0,
  STAT_CURRENT = 2,         // installed, up to date
  STAT_STALE = 3,           // installed, an update is available
  STAT_READY_DOWNLOAD = 7,  // not installed
  STAT_REQUESTABLE = 9      // the chart list has not been refreshed yet
};

// One chart of a chart-set index file.
class chartMetaInfo {
 public:
  wxString chartTitle;
  wxString rasterEdition;
  wxString archiveName;  // relative to the chart set's baseURL
  bool matched = false;  // scratch mark of the update comparison
};

using ArrayOfChartMetaInfo = std::vector<std::unique_ptr<chartMetaInfo>>;

// One chart set of the vendor account, with what is known about it locally.
class itemChart {
 public:
  explicit itemChart(const wxString &sku) : productSKU(sku) {}

  // Computes the status, keeps it in `status` and returns it.
  ChartStatus getChartStatus();
  // The translated text of getChartStatus().
  wxString getStatusString();

  // Fetches the thumbnail file unless it is there already; true when the
  // file was there or the server answered 200 with the whole body.
  bool downloadThumbnail();
  // Sets and returns thumbnailURL, with the log lines of a fetch; empty
  // (nothing to fetch) before the chart list is refreshed or for a SKU that
  // is no file name.
  wxString thumbnailRequestURL();
  // Logs a fetch's status (0: not completed); true for 200.
  bool reportThumbnailStatus(long status);
  // The thumbnail scaled to the given height, or a grey square.
  wxBitmap &getChartThumbnail(int height);
  // Where the thumbnail file lives: the data directory + "ChartImage-" + SKU + ".png".
  wxString thumbnailFilePath() const;

  const wxString productSKU;
  wxString purchaseURL;
  wxString productName;
  wxString productType;
  wxString productData;
  wxString chartSetCode;
  wxString baseURL;
  wxArrayString downloadQueue;
  unsigned int downloadIndex = 0;
  wxString installLocation;
  wxString chartDir;
  wxString pendingInstallLocation;
  wxString localIndexFile;
  wxString indexURL;
  wxString thumbnailURL;
  wxString downloadFile;
  wxImage thumbnailImage;
  wxBitmap thumbnailBitmap;
  ChartStatus status = STAT_NONE;
  ArrayOfChartMetaInfo indexEntries;
  wxArrayString archivesToFetch;
  wxArrayString chartsToRemove;
  bool updateAvailable = false;
  bool skipInstalledArchives = false;
  bool removeMark = false;
};

// The chart sets in insertion order. The list and the shop page's panels
// share each element, so a chart set removed from the list stays valid until
// the panels are rebuilt.
using itemChartPtr = std::shared_ptr<itemChart>;
using ArrayOfCharts = std::vector<itemChartPtr>;
