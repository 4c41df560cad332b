// The account service's reply body merged into the chart-set list, then the
// product data of every chart set it holds decoded.
#include <cstdint>
#include <string>

#include "account_client.h"
#include "shop_model.h"
#include "wx_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::startQuietToolkit();
  ShopModel model;
  parseAccountResponse(std::string(reinterpret_cast<const char *>(data), size));
  for (const itemChartPtr &chart : g_ChartArray()) parseProductData(*chart);
  return 0;
}
