#include "view_script.h"

#include <fstream>
#include <sstream>

#include <wx/image.h>

#include "chart_view.h"
#include "host_session.h"
#include "json.h"
#include "viewer_frame.h"

namespace kavhost {
namespace {

bool isAction(const std::string &line) {
  std::istringstream in(line);
  std::string verb, rest;
  in >> verb;
  int a, b;
  if (verb == "drag") return bool(in >> a >> b);
  if (verb == "wheel") return bool(in >> a);
  if (verb == "move") return bool(in >> a >> b);
  if (verb == "key" || verb == "shot") return bool(in >> rest);
  return verb == "report" || verb == "quit";
}

int keyCode(const std::string &name) {
  if (name == "pageup") return WXK_PAGEUP;
  if (name == "pagedown") return WXK_PAGEDOWN;
  return name.size() == 1 ? name[0] : 0;
}

}  // namespace

ViewScript::ViewScript(HostSession &session, ViewerFrame &frame, ChartView &view,
                       std::vector<std::string> lines)
    : m_session(session), m_frame(frame), m_view(view), m_lines(std::move(lines)), m_timer(this) {
  Bind(wxEVT_TIMER, &ViewScript::OnTick, this);
}

bool ViewScript::load(const std::string &path, std::vector<std::string> &lines,
                      std::string &error) {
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
    lines.push_back(line);
  }
  return true;
}

void ViewScript::start() { m_timer.StartOnce(200); }

void ViewScript::OnTick(wxTimerEvent &) {
  // Nothing happens before the window is on the display.
  if (!m_frame.canvas()->painted()) {
    m_timer.StartOnce(60);
    return;
  }
  if (m_next >= m_lines.size() || !run(m_lines[m_next++])) {
    m_frame.Close(true);
    return;
  }
  m_timer.StartOnce(60);
}

void ViewScript::mouse(wxEventType type, wxPoint at, bool leftDown, int wheel) {
  wxMouseEvent event(type);
  event.SetPosition(at);
  event.m_leftDown = leftDown;
  event.m_wheelRotation = wheel;
  event.m_wheelDelta = 120;
  event.SetEventObject(m_frame.canvas());
  m_frame.canvas()->GetEventHandler()->ProcessEvent(event);
}

void ViewScript::key(int code) {
  wxKeyEvent event(wxEVT_CHAR_HOOK);
  event.m_keyCode = code;
  event.m_uniChar = code < 128 ? code : 0;
  event.SetEventObject(m_frame.canvas());
  m_frame.canvas()->GetEventHandler()->ProcessEvent(event);
}

bool ViewScript::run(const std::string &line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  const wxSize size = m_frame.canvas()->GetClientSize();
  const wxPoint centre(size.x / 2, size.y / 2);
  if (verb == "drag") {
    int dx = 0, dy = 0, steps = 4;
    in >> dx >> dy >> steps;
    steps = std::max(1, steps);
    mouse(wxEVT_LEFT_DOWN, centre, true);
    for (int s = 1; s <= steps; ++s)
      mouse(wxEVT_MOTION, centre + wxPoint(dx * s / steps, dy * s / steps), true);
    mouse(wxEVT_LEFT_UP, centre + wxPoint(dx, dy), false);
  } else if (verb == "wheel") {
    int clicks = 0;
    in >> clicks;
    mouse(wxEVT_MOUSEWHEEL, centre, false, clicks * 120);
  } else if (verb == "move") {
    int x = 0, y = 0;
    in >> x >> y;
    mouse(wxEVT_MOTION, wxPoint(x, y), false);
  } else if (verb == "key") {
    std::string name;
    in >> name;
    key(keyCode(name));
  } else if (verb == "shot") {
    std::string file;
    in >> file;
    wxImage shot = m_frame.canvas()->capture();
    if (!shot.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) {
      m_session.error("cannot write " + file);
      m_failed = true;
      return false;
    }
  } else if (verb == "report") {
    report();
  } else {
    return false;
  }
  return true;
}

void ViewScript::report() {
  const PlugIn_ViewPort &vp = m_view.viewport();
  const wxRect valid = m_view.validRect();
  const std::array<std::string, 4> status = m_frame.statusTexts();
  const wxColour bg = ViewerCanvas::background();
  JsonObject json;
  json.add("chart", m_view.path())
      .add("index", m_view.index())
      .add("open", m_view.chart() != nullptr)
      .add("clat", vp.clat)
      .add("clon", vp.clon)
      .add("ppm", vp.view_scale_ppm)
      .add("native_ppm", m_view.nativePixelsPerMetre())
      .add("width", vp.pix_width)
      .add("height", vp.pix_height)
      .add("scheme", m_view.scheme())
      .add("valid", std::vector<double>{double(valid.x), double(valid.y), double(valid.width),
                                        double(valid.height)})
      .add("background", std::vector<double>{double(bg.Red()), double(bg.Green()), double(bg.Blue())})
      .add("frame_ms", m_view.frameMilliseconds())
      .add("status", std::vector<std::string>(status.begin(), status.end()));
  m_session.emit(json.str());
}

}  // namespace kavhost
