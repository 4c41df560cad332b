// The shop's readers at the sizes the vendor may send: an index file near
// its 10,000,000-byte limit and an account reply with many chart sets.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/base64.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "account_client.h"
#include "index_file.h"
#include "shop_model.h"

namespace {

// Generates XML of a chosen number of entries and times the shop's two readers on it. The chart
// index is written to a temporary file and read back from there, while the account reply is parsed
// straight from a string. Parsing a reply fills the global chart list, which outlasts a single
// call, so the account benchmark parses once before its timed loop.
std::string indexOf(int charts) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<charts>";
  for (int i = 0; i < charts; ++i) {
    const std::string n = std::to_string(i);
    xml += "<chart><title>Harbour approach number " + n + "</title><raster_edition>" +
           std::to_string(i % 17) + "</raster_edition><x_quorel_bzb_name>CH" + n +
           ".zip</x_quorel_bzb_name><scale>25000</scale><ocpn_edition>3</ocpn_edition></chart>\n";
  }
  return xml + "</charts>";
}

void BM_ReadIndexFile(benchmark::State &state) {
  wxInitializer wx;
  const std::string xml = indexOf(static_cast<int>(state.range(0)));
  // The process id keeps benchmarks running at the same time from sharing a file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kav-bench-index-" + std::to_string(getpid()) + ".xml");
  // The unnamed stream is closed at the end of this statement, so the whole file is written before
  // the first read.
  std::ofstream(path, std::ios::binary) << xml;
  for (auto _ : state) {
    ArrayOfChartMetaInfo entries = readIndexFile(path.string());
    benchmark::DoNotOptimize(entries.data());
    // Without this check a reader that stopped early would show up as a fast one.
    if (entries.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["file_MB"] = xml.size() / 1e6;
  std::filesystem::remove(path);
}
// An entry takes about 194 bytes, so 50,000 of them make about 9.7 MB, just under the limit.
BENCHMARK(BM_ReadIndexFile)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

std::string replyOf(int products) {
  const std::string maplib =
      "<maplibs><maplib code=\"SET\" basedir=\"https://v/sets/SET\" "
      "index=\"https://v/i.xml\"/></maplibs>";
  // Base64 lets the inner XML sit as text in the product element without escaping. Every product
  // carries the same copy; only the SKU and name differ.
  const std::string data(wxBase64Encode(maplib.data(), maplib.size()).utf8_str());
  std::string xml = "<response><status status-code=\"200\"/><account>";
  for (int i = 0; i < products; ++i)
    xml += "<product product_sku=\"SKU" + std::to_string(i) + "\" product_name=\"Set " +
           std::to_string(i) + "\" product_type=\"chartset\" purchase_url=\"\">" + data +
           "</product>";
  return xml + "</account></response>";
}

// A refresh of an account whose chart sets are all in the list already.
void BM_ParseAccountResponse(benchmark::State &state) {
  wxInitializer wx;
  const std::string reply = replyOf(static_cast<int>(state.range(0)));
  ShopModel model;
  parseAccountResponse(reply);
  for (auto _ : state) benchmark::DoNotOptimize(parseAccountResponse(reply));
  // Equals the argument as long as repeated parsing finds the known sets instead of adding them
  // again.
  state.counters["chart_sets"] = static_cast<double>(g_ChartArray().size());
}
BENCHMARK(BM_ParseAccountResponse)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
