// The shop's service settings under "/PlugIns/kav_pi", with the build's
// defaults where the configuration holds none.
#pragma once

#include <wx/string.h>

#include <algorithm>
#include <thread>

// Beyond an hour a time-out is a typing error rather than a wish.
constexpr long kMaxServiceTimeoutSeconds = 3600;
// More threads than this only queue for the disk.
constexpr long kMaxUnpackThreads = 64;

struct ShopSettings {
  wxString accountServiceURL;   // "AccountServiceURL"
  wxString thumbnailServerURL;  // "ThumbnailServerURL", plain HTTP
  wxString apiKey;              // "APIKey"; never logged
  wxString caBundle;            // "CABundle"; empty: the system's store
  // "ServiceTimeoutSeconds": the longest an account request, an index
  // download or a thumbnail may take before it counts as failed; at most
  // kMaxServiceTimeoutSeconds.
  long serviceTimeoutSeconds = 10;
  // "ArchiveStallSeconds": an archive transfer slower than the stall rate
  // for this long fails and is fetched again.
  long archiveStallSeconds = 30;
  // "ArchiveLimitMiB": no chart-set archive comes near this size.
  long long archiveLimitBytes = 1024LL << 20;
  // "ChartSetLimitMiB": what one install or update may add to the disk, all
  // its archives together.
  unsigned long long chartSetLimitBytes = 32ULL << 30;
  // "FreeSpaceReserveMiB": what an install leaves free on the disk.
  unsigned long long freeSpaceReserveBytes = 256ULL << 20;
  // "UnpackThreads": how many entries of an archive are inflated at once,
  // one per core of the machine unless set; at most kMaxUnpackThreads.
  long unpackThreads =
      std::clamp(static_cast<long>(std::thread::hardware_concurrency()), 1L, kMaxUnpackThreads);
};

// Read afresh on each call, so a changed setting takes effect at once.
ShopSettings readShopSettings();
