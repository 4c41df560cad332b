#include "shop_settings.h"

#include "ocpn_plugin.h"

namespace {

wxString readSetting(wxFileConfig *config, const wxString &key, const wxString &fallback) {
  wxString value = fallback;
  if (config) config->Read("/PlugIns/kav_pi/" + key, &value, fallback);
  return value;
}

// A positive whole number, or the fallback.
long readCount(wxFileConfig *config, const wxString &key, long fallback) {
  long value = fallback;
  if (config) config->Read("/PlugIns/kav_pi/" + key, &value, fallback);
  return value > 0 ? value : fallback;
}

// A whole number of MiB, 0 allowed, as bytes; else the fallback.
unsigned long long readMiB(wxFileConfig *config, const wxString &key,
                           unsigned long long fallback) {
  long value = -1;
  if (config) config->Read("/PlugIns/kav_pi/" + key, &value, -1L);
  return value >= 0 ? static_cast<unsigned long long>(value) << 20 : fallback;
}

}  // namespace

ShopSettings readShopSettings() {
  wxFileConfig *config = GetOCPNConfigObject();
  ShopSettings settings;
  settings.accountServiceURL =
      readSetting(config, "AccountServiceURL", KAV_DEFAULT_ACCOUNT_SERVICE_URL);
  settings.thumbnailServerURL =
      readSetting(config, "ThumbnailServerURL", KAV_DEFAULT_THUMBNAIL_SERVER_URL);
  settings.apiKey = readSetting(config, "APIKey", KAV_DEFAULT_API_KEY);
  settings.caBundle = readSetting(config, "CABundle", wxEmptyString);
  settings.serviceTimeoutSeconds =
      std::min(readCount(config, "ServiceTimeoutSeconds", settings.serviceTimeoutSeconds),
               kMaxServiceTimeoutSeconds);
  settings.archiveStallSeconds =
      readCount(config, "ArchiveStallSeconds", settings.archiveStallSeconds);
  settings.archiveLimitBytes =
      static_cast<long long>(readCount(config, "ArchiveLimitMiB", settings.archiveLimitBytes >> 20))
      << 20;
  settings.chartSetLimitBytes =
      readMiB(config, "ChartSetLimitMiB", settings.chartSetLimitBytes);
  settings.freeSpaceReserveBytes =
      readMiB(config, "FreeSpaceReserveMiB", settings.freeSpaceReserveBytes);
  settings.unpackThreads =
      std::min(readCount(config, "UnpackThreads", settings.unpackThreads), kMaxUnpackThreads);
  return settings;
}
