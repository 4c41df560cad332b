// A chart set's thumbnail: fetched once from the thumbnail server into the
// data directory, then drawn from that file.
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "itemChart.h"
#include "safe_names.h"
#include "shop_model.h"
#include "shop_settings.h"
#include "url_encoding.h"
#include "thumbnail_file.h"
#include "wxCurlHTTPNoZIP.h"

namespace {

constexpr long kNotRefreshedStatus = 99;
const unsigned char kGreyLevel = 200;

// The HTTP status, or 0 when the transfer did not complete: a body cut
// after its status line, or larger than a thumbnail, is not a thumbnail.
// The thumbnail server gets the service time-out; without one a silent
// server would hold the main thread for ever.
long fetchThumbnail(const wxString &url, const wxString &file, const ShopSettings &settings) {
  wxBusyCursor busy;
  ThumbnailFile out(file);
  if (!out.IsOk()) return 0;
  wxCurlHTTPNoZIP http;
  http.SetTimeout(settings.serviceTimeoutSeconds);
  http.SetCABundle(settings.caBundle);
  const bool complete = http.Get(out, url);
  if (!complete || !out.commit()) return 0;
  return http.GetResponseCode();
}

}  // namespace

wxString itemChart::thumbnailFilePath() const {
  return shopModel().dataDir + "ChartImage-" + productSKU + ".png";
}

wxString itemChart::thumbnailRequestURL() {
  if (!acceptNameComponent(productSKU, "product SKU")) return wxString();
  const wxString file = thumbnailFilePath();
  wxLogMessage("%s", "download thumbnail: " + file);
  thumbnailURL = readShopSettings().thumbnailServerURL + "/kav/" +
                 encodePathSegment(productSKU, PercentSigns::Literal) + ".png";
  if (!g_chartListRefreshed()) return wxString();
  wxLogMessage("%s", "download thumbnail: " + thumbnailURL);
  return thumbnailURL;
}

bool itemChart::downloadThumbnail() {
  if (!acceptNameComponent(productSKU, "product SKU")) return false;
  if (wxFileName::FileExists(thumbnailFilePath())) {
    wxLogMessage("%s", "download thumbnail: " + thumbnailFilePath());
    return true;
  }
  const wxString url = thumbnailRequestURL();
  const long status = url.empty() ? kNotRefreshedStatus
                                  : fetchThumbnail(url, thumbnailFilePath(), readShopSettings());
  return reportThumbnailStatus(status);
}

bool itemChart::reportThumbnailStatus(long status) {
  wxLogMessage("thumbnail file response: %d", static_cast<int>(status));
  return status == 200;
}

wxBitmap &itemChart::getChartThumbnail(int height) {
  const int h = height > 0 ? height : 1;
  const wxString file = thumbnailFilePath();
  if (!thumbnailImage.IsOk() && wxFileName::FileExists(file)) {
    wxLogNull quiet;
    thumbnailImage.LoadFile(file, wxBITMAP_TYPE_ANY);
  }
  if (thumbnailImage.IsOk()) {
    const int width = std::max(1, h * thumbnailImage.GetWidth() / thumbnailImage.GetHeight());
    thumbnailBitmap = wxBitmap(thumbnailImage.Scale(width, h, wxIMAGE_QUALITY_NORMAL));
  } else {
    if (wxFileName::FileExists(file)) wxRemoveFile(file);
    wxImage grey(h, h);
    grey.SetRGB(wxRect(0, 0, h, h), kGreyLevel, kGreyLevel, kGreyLevel);
    thumbnailBitmap = wxBitmap(grey);
  }
  return thumbnailBitmap;
}
