// PNG encoding of a large render, as kavhost render writes it, at zlib's
// levels: the time of each and the bytes it makes. The picture is runs of
// a chart's sixteen colours, as a render of a raster chart is.
#include <benchmark/benchmark.h>

#include <random>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

namespace {

wxImage chartLikePicture(int side) {
  wxImage image(side, side);
  unsigned char *p = image.GetData();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> runLength(1, 40), colour(0, 15);
  for (long long k = 0, n = (long long)side * side; k < n;) {
    const int c = colour(random);
    for (int run = runLength(random); run > 0 && k < n; --run, ++k) {
      p[3 * k] = (unsigned char)(c * 16);
      p[3 * k + 1] = (unsigned char)(255 - c * 12);
      p[3 * k + 2] = (unsigned char)(c * 7);
    }
  }
  return image;
}

void BM_PngLevel(benchmark::State &state) {
  static wxInitializer toolkit;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image = chartLikePicture(4096);
  image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, int(state.range(0)));
  if (state.range(1) != 0) image.SetOption(wxIMAGE_OPTION_PNG_FILTER, int(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    wxMemoryOutputStream png;
    image.SaveFile(png, wxBITMAP_TYPE_PNG);
    bytes = png.GetSize();
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
// Second argument: libpng's row filter (0 its default, 0x08 none, 0x10 sub).
BENCHMARK(BM_PngLevel)
    ->Args({1, 0})
    ->Args({1, 0x08})
    ->Args({1, 0x10})
    ->Args({6, 0})
    ->Args({9, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
