/*
 * Plays a script of mouse, key and report actions against the viewer window. load() checks every
 * line before anything runs; start() then arms a one-shot timer, and each tick runs advance().
 * Script lines are expanded into steps one at a time, when the queue is empty, so each expansion
 * sees the window as the earlier actions left it. A step acts, then is polled until its own test
 * holds and the canvas has painted the view's current revision. Returning to the event loop
 * between ticks lets the window handle the synthetic events, so no step may block waiting for its
 * effect.
 */
#include "view_script.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/image.h>

#include "chart_view.h"
#include "host_session.h"
#include "json.h"
#include "viewer_frame.h"

namespace kavhost {
namespace {

// How long one action may take to show, on a loaded machine, before the
// script gives up on it.
constexpr std::chrono::seconds kActionDeadline(60);
constexpr int kPollMilliseconds = 5;
// The toolkit may drop pointer motion (here the first one after the window
// appears): a move that has not shown is made again this often.
constexpr std::chrono::milliseconds kMoveAgain(250);

// Checks the verb and its required arguments only. Optional ones, such as STEPS or the wheel's X
// Y, are left to expand(), which has defaults for them.
bool isAction(const std::string &line) {
  std::istringstream in(line);
  std::string verb, rest;
  in >> verb;
  int a, b;
  if (verb == "drag" || verb == "move" || verb == "click") return bool(in >> a >> b);
  if (verb == "wheel") return bool(in >> a);
  // Canvases count from 1 in a script; expand() subtracts 1 from an unsigned number, so a 0 would
  // wrap round to a huge index.
  if (verb == "canvas") return in >> a && a >= 1;
  if (verb == "key") return in >> rest && isKeyName(rest);
  if (verb == "shot") return bool(in >> rest);
  return verb == "report" || verb == "times" || verb == "memory" || verb == "quit";
}

// VmRSS of /proc/self/status; 0 where it cannot be read.
long long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The search from position 0 tests just the start of the line. atoll skips the blanks and stops
  // at the unit, so "VmRSS:   51200 kB" gives 51200.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  return 0;
}

// The largest channel of any pixel of the picture.
int brightest(const wxImage &image) {
  const unsigned char *data = image.GetData();
  // wxImage holds three bytes a pixel: red, green, blue.
  const size_t bytes = size_t(image.GetWidth()) * size_t(image.GetHeight()) * 3;
  // max_element over an empty range returns its end, which must not be read, so a picture without
  // pixels gives 0.
  return data && bytes ? *std::max_element(data, data + bytes) : 0;
}

std::vector<double> rectNumbers(const wxRect &r) {
  return {double(r.x), double(r.y), double(r.width), double(r.height)};
}

}  // namespace

ViewScript::ViewScript(HostSession &session, ViewerFrame &frame, Lines lines)
    : m_session(session), m_frame(frame), m_lines(std::move(lines)), m_timer(this) {
  Bind(wxEVT_TIMER, &ViewScript::OnTick, this);
}

// Appends the actions to `lines` and stops at the first bad one; the actions before it stay in
// `lines`. `error` is written only on failure.
bool ViewScript::load(const std::string &path, Lines &lines, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read script " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (!isAction(line)) {
      error = path + ":" + std::to_string(number) + ": not an action: " + line;
      return false;
    }
    lines.emplace_back(number, line);
  }
  return true;
}

// True means only that the timer is armed. A later failure shows through failed().
bool ViewScript::start(std::string &problem) {
  if (!m_input.ok()) {
    problem = "the script needs an X display with the XTest extension";
    return false;
  }
  m_timer.StartOnce(kPollMilliseconds);
  return true;
}

// Comparing revisions, not just asking for a paint, keeps a frame drawn before the latest change
// from passing as the result of an action.
bool ViewScript::settled() const {
  const ViewerCanvas &canvas = *m_frame.canvas();
  return canvas.painted() && canvas.paintedRevision() == m_frame.view().revision();
}

void ViewScript::OnTick(wxTimerEvent &) {
  // Nothing happens before the window is on the display.
  if (!m_frame.painted()) {
    m_timer.StartOnce(kPollMilliseconds);
    return;
  }
  advance();
}

// Finishes at most one step a tick. The paths that end the script return without arming the timer
// again.
void ViewScript::advance() {
  while (m_steps.empty()) {
    if (m_next >= m_lines.size()) {
      m_frame.Close(true);
      return;
    }
    // m_next moves on before the steps run, so while they run their line is at m_next - 1, where
    // fail() looks for it.
    expand(m_lines[m_next++].second);
  }
  Step &step = m_steps.front();
  const auto now = std::chrono::steady_clock::now();
  if (!m_acted || (step.repeat && now >= m_again && !step.done())) {
    // Set at the first try only: repeated moves do not extend the deadline, so a pointer move gets
    // about 240 tries, 250 ms apart in 60 s.
    if (!m_acted) m_deadline = now + kActionDeadline;
    m_acted = true;
    m_again = now + kMoveAgain;
    if (!step.act()) return fail(step.what + " failed");
    // An act may close the window, as quit does. Once stop() has been called the timer must stay
    // off.
    if (m_stopped) return;
  }
  // Tested in the same tick as the act, so a step that changes nothing on the screen can finish at
  // once. A step whose event has arrived still waits here for its frame.
  if (step.done() && settled()) {
    m_steps.pop_front();
    m_acted = false;
  } else if (now > m_deadline) {
    return fail(step.what + " did not reach the window within " +
                std::to_string(kActionDeadline.count()) + " s");
  }
  m_timer.StartOnce(kPollMilliseconds);
}

void ViewScript::fail(const std::string &problem) {
  // With no line taken yet there is none to name, and m_next - 1 would wrap.
  if (m_next == 0) {
    m_session.error("script: " + problem);
  } else {
    const auto &line = m_lines[m_next - 1];
    m_session.error("script line " + std::to_string(line.first) + " (" + line.second +
                    "): " + problem);
  }
  m_failed = true;
  m_frame.Close(true);
}

// Adds one step that repeats until the canvas itself reports the pointer at `at`, in its client
// pixels. The screen position is worked out afresh on each try, so a window that has moved
// meanwhile is still hit.
void ViewScript::pointerTo(wxPoint at, std::vector<Step> &steps) {
  ViewerCanvas *canvas = m_frame.canvas();
  const auto seen = [canvas, at] { return canvas->pointerInside() && canvas->pointer() == at; };
  const auto move = [this, canvas, at, seen] {
    if (seen()) return true;
    // A pointer that is there already makes no motion: a step aside first,
    // and back on the next try.
    const wxPoint screen = canvas->ClientToScreen(at);
    // With the pointer already at screen (500, 300), the first try goes to (501, 300) and the
    // next, 250 ms later, back to (500, 300), which makes the motion the canvas needs to see.
    m_input.moveTo(m_input.position() == screen ? screen + wxPoint(1, 0) : screen);
    return true;
  };
  steps.push_back(
      {"pointer to " + std::to_string(at.x) + "," + std::to_string(at.y), move, seen, true});
}

// Relies on load() having accepted the line and does not check the arguments again.
void ViewScript::expand(const std::string &line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  ViewerCanvas *canvas = m_frame.canvas();
  const wxSize size = canvas->GetClientSize();
  const wxPoint centre(size.x / 2, size.y / 2);
  const auto always = [] { return true; };
  std::vector<Step> steps;
  if (verb == "drag") {
    int dx = 0, dy = 0, count = 4;
    in >> dx >> dy >> count;
    // Without STEPS the read leaves the 4 in place. A count of 0 or less becomes 1, or the drag
    // would release where it pressed.
    count = std::max(1, count);
    pointerTo(centre, steps);
    steps.push_back({"button press",
                     [this] {
                       m_input.button(1, true);
                       return true;
                     },
                     [canvas] { return canvas->dragging(); }});
    // Each stop is computed from the whole distance, so rounding does not add up: 10 pixels in 4
    // steps stop at 2, 5, 7 and 10, and the last is exact.
    for (int s = 1; s <= count; ++s)
      pointerTo(centre + wxPoint(dx * s / count, dy * s / count), steps);
    steps.push_back({"button release",
                     [this] {
                       m_input.button(1, false);
                       return true;
                     },
                     [canvas] { return !canvas->dragging(); }});
  } else if (verb == "wheel") {
    int clicks = 0, x = centre.x, y = centre.y;
    in >> clicks >> x >> y;
    pointerTo(wxPoint(x, y), steps);
    // X reports the wheel as buttons, 4 for up and 5 for down, with a press and release for each
    // click.
    const int button = clicks > 0 ? 4 : 5;
    // One step a click, so each click's frame is painted before the next: wheel -3 gives three
    // clicks of button 5, and wheel 0 only moves the pointer.
    for (int k = 0; k < std::abs(clicks); ++k)
      steps.push_back({"wheel click",
                       [this, canvas, button] {
                         // Read before the event is sent, so that a higher count later proves this
                         // event arrived. One m_mark serves all steps because only the front one
                         // runs.
                         m_mark = canvas->wheelEvents();
                         m_input.button(button, true);
                         m_input.button(button, false);
                         return true;
                       },
                       [this, canvas] { return canvas->wheelEvents() > m_mark; }});
  } else if (verb == "click") {
    int x = 0, y = 0;
    in >> x >> y;
    pointerTo(wxPoint(x, y), steps);
    steps.push_back({"click",
                     [this, canvas] {
                       m_mark = canvas->clicks();
                       m_input.button(1, true);
                       m_input.button(1, false);
                       return true;
                     },
                     [this, canvas] { return canvas->clicks() > m_mark && !canvas->dragging(); }});
  } else if (verb == "move") {
    int x = 0, y = 0;
    in >> x >> y;
    pointerTo(wxPoint(x, y), steps);
  } else if (verb == "key") {
    std::string name;
    in >> name;
    // Keys go to the window under the pointer.
    if (!canvas->pointerInside()) pointerTo(centre, steps);
    steps.push_back({"key " + name,
                     [this, canvas, name] {
                       m_mark = canvas->keyEvents();
                       // False ends the script at once, without waiting for the deadline.
                       return m_input.key(name);
                     },
                     [this, canvas] { return canvas->keyEvents() > m_mark; }});
  } else if (verb == "canvas") {
    size_t number = 1;
    in >> number;
    steps.push_back({"canvas " + std::to_string(number),
                     [this, number] { return m_frame.activate(number - 1); }, always});
  } else if (verb == "shot") {
    // The name ends at the first blank.
    std::string file;
    in >> file;
    steps.push_back({"shot " + file, [this, file] { return shot(file); }, always});
  } else if (verb == "times") {
    steps.push_back({"times",
                     [this] {
                       // Times are joined canvas by canvas, so in a split window the list is not
                       // in order of time.
                       std::vector<double> all, shown;
                       for (size_t k = 0; k < m_frame.canvasCount(); ++k) {
                         const std::vector<double> times = m_frame.canvasAt(k)->takePaintTimes();
                         all.insert(all.end(), times.begin(), times.end());
                         const std::vector<double> shows = m_frame.canvasAt(k)->takeShowTimes();
                         shown.insert(shown.end(), shows.begin(), shows.end());
                       }
                       m_session.emit(JsonObject().add("paint_ms", all).add("show_ms", shown).str());
                       return true;
                     },
                     always});
  } else if (verb == "memory") {
    steps.push_back({"memory",
                     [this] {
                       m_session.emit(JsonObject().add("rss_kib", residentKiB()).str());
                       return true;
                     },
                     always});
  } else if (verb == "report") {
    steps.push_back({"report",
                     [this] {
                       report();
                       return true;
                     },
                     always});
  } else {
    // Only quit is left, as load() refuses unknown verbs.
    steps.push_back({"quit",
                     [this] {
                       m_frame.Close(true);
                       return true;
                     },
                     always});
  }
  m_steps.insert(m_steps.end(), steps.begin(), steps.end());
}

bool ViewScript::shot(const std::string &file) {
  wxImage image = m_frame.canvas()->capture();
  // The type is given, so the file is a PNG whatever its name ends in; wxWidgets needs its PNG
  // handler registered for this.
  return image.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

void ViewScript::report() {
  const ChartView &view = m_frame.view();
  const PlugIn_ViewPort &vp = view.viewport();
  const ViewerCanvas &canvas = *m_frame.canvas();
  const auto status = m_frame.shownStatus();
  const wxColour bg = canvas.background();
  JsonObject json;
  json.add("canvas", int(m_frame.active() + 1))
      .add("chart", view.path())
      .add("index", view.index())
      .add("count", view.count())
      .add("clat", vp.clat)
      .add("clon", vp.clon)
      .add("ppm", vp.view_scale_ppm)
      .add("rotation", view.hasRotation() ? view.rotationDegrees() : 0.0)
      .add("native_ppm", view.nativePixelsPerMetre())
      .add("canvas_ppm", canvasScaleFactor())
      .add("width", vp.pix_width)
      .add("height", vp.pix_height)
      .add("scheme", view.scheme())
      .add("valid", rectNumbers(view.validRect()))
      .add("background",
           std::vector<double>{double(bg.Red()), double(bg.Green()), double(bg.Blue())})
      .add("frame_ms", view.frameMilliseconds())
      .add("plan_ms", view.planMilliseconds())
      .add("open_charts", int(view.pool().openCount()))
      .add("reopened_charts", int(view.pool().reopened()))
      .add("scale_bar_m", canvas.scaleBar().metres)
      .add("scale_bar_box", rectNumbers(canvas.scaleBarLayout().box))
      .add("scale_bar", rectNumbers(canvas.scaleBarLayout().bar))
      .add("status", std::vector<std::string>(status.begin(), status.end()));
  std::vector<double> cut;
  for (int field : m_frame.cutStatusFields()) cut.push_back(field);
  json.add("status_cut", cut).add("status_brightest", brightest(m_frame.captureStatusBar()));
  const OverlayColours colours = canvas.colours();
  json.add("overlay",
           std::vector<double>{double(colours.outline.Red()), double(colours.outline.Green()),
                               double(colours.outline.Blue())});
  // The measure and north arrow keys are left out when the canvas shows none, so a reader must
  // test for them. "measure" holds both ends in view pixels, then metres and bearing.
  wxPoint from, to;
  Leg leg;
  if (canvas.measure(from, to, leg))
    json.add("measure", std::vector<double>{double(from.x), double(from.y), double(to.x),
                                            double(to.y), leg.metres, leg.bearing})
        .add("measure_text", legText(leg))
        .add("measure_box", rectNumbers(canvas.measureBox()));
  double north = 0;
  if (canvas.northArrow(north)) json.add("north_arrow", north);
  m_session.emit(json.str());
}

}  // namespace kavhost
