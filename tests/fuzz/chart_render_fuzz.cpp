// A fuzzed chart file opened through the chart engine with the real
// kavserverd, then decoded with GetChartBits and drawn with
// RenderRegionView at a few scales.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart_xtr1.h"
#include "fuzz_temp.h"
#include "pipe_client.h"
#include "server_supervisor.h"
#include "wx_quiet.h"
#include "xtr1_inStream.h"

namespace {

class FuzzChart : public ChartXTR1 {
 public:
};

// One server for the whole run, ended with this process even when it dies.
void startServer() {
  static const bool started = [] {
    setenv("XDG_RUNTIME_DIR", fuzz::tempDir().c_str(), 1);
    const std::string name = "fuzz-chart-" + std::to_string(getpid());
    // Kept for the whole run, as the plug-in keeps it while loaded.
    static SupervisorState supervisor;
    supervisor.pipeName.set(name);
    const std::string program = std::string(KAV_PLUGIN_DIR) + "/kavserverd";
    const pid_t parent = getpid();
    if (fork() == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      execl(program.c_str(), program.c_str(), "-p", name.c_str(), nullptr);
      _exit(127);
    }
    // validate_server would start a server of its own where none listens yet.
    for (int i = 0; i < 500 && !kav::pipe::pipeHasListener(name); i++) usleep(10000);
    validate_server();
    return true;
  }();
  (void)started;
}

void drawAt(FuzzChart &chart, double factor) {
  PlugIn_ViewPort vp;
  chart.chartpix_to_latlong(chart.GetSize_X() / 2.0, chart.GetSize_Y() / 2.0, &vp.clat, &vp.clon);
  vp.view_scale_ppm = chart.model().pix_per_metre / factor;
  vp.pix_width = 64;
  vp.pix_height = 48;
  vp.rv_rect = wxRect(0, 0, vp.pix_width, vp.pix_height);
  vp.bValid = true;
  chart.RenderRegionView(vp, wxRegion(0, 0, vp.pix_width, vp.pix_height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::startQuietToolkit();
  startServer();
  const std::string path = fuzz::writeTempFile("fuzz.BAP", data, size);
  FuzzChart chart;
  if (chart.Init(wxString::FromUTF8(path), 0) != 0) return 0;
  const int w = chart.GetSize_X(), h = chart.GetSize_Y();
  const wxRect rects[] = {{0, 0, std::min(w, 64), std::min(h, 64)},
                          {w / 2, h / 2, 32, 32},
                          {w - 8, h - 8, 24, 24},
                          {-5, -5, 20, 20}};
  std::vector<unsigned char> pixels(64 * 64 * 3);
  for (wxRect r : rects)
    for (int sub : {1, 3}) chart.GetChartBits(r, pixels.data(), sub);
  for (double factor : {0.25, 1.0, 2.5, 16.0}) drawAt(chart, factor);
  return 0;
}
