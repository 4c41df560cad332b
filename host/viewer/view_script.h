// Drives the viewer window from a script, one action per line, by
// synthesising the mouse and key events a person would cause:
//   drag DX DY [STEPS]   press, move by (DX, DY) in STEPS moves, release
//   wheel N              N wheel clicks (positive zooms in)
//   key K                a key: one character, or pageup / pagedown
//   move X Y             the pointer to (X, Y)
//   shot FILE.png        the window's chart area as the display shows it
//   report               one JSON line: chart, viewport, valid area, status bar
//   quit                 closes the window (also after the last line)
#pragma once

#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

namespace kavhost {

class HostSession;
class ViewerFrame;
class ChartView;

class ViewScript : public wxEvtHandler {
 public:
  ViewScript(HostSession &session, ViewerFrame &frame, ChartView &view,
             std::vector<std::string> lines);
  // False with the line number when a line is not an action.
  static bool load(const std::string &path, std::vector<std::string> &lines, std::string &error);
  void start();
  bool failed() const { return m_failed; }

 private:
  void OnTick(wxTimerEvent &);
  bool run(const std::string &line);
  void mouse(wxEventType type, wxPoint at, bool leftDown, int wheel = 0);
  void key(int code);
  void report();

  HostSession &m_session;
  ViewerFrame &m_frame;
  ChartView &m_view;
  std::vector<std::string> m_lines;
  size_t m_next = 0;
  wxTimer m_timer;
  bool m_failed = false;
};

}  // namespace kavhost
