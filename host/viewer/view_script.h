// Drives the viewer window from a script, one action per line, with the
// mouse and key events a person would cause, made by the X server (XTest),
// each action waiting until the window has taken it in and drawn its frame:
//   drag DX DY [STEPS]   press at the centre, move by (DX, DY) in STEPS
//                        moves, release
//   wheel N [X Y]        N wheel clicks (positive zooms in) with the pointer
//                        at (X, Y), or at the centre
//   key K                a key: one character, pageup, pagedown, home,
//                        left, right, up, down, escape; ctrl+K with Control
//   move X Y             the pointer to (X, Y)
//   click X Y            a press and release of the left button at (X, Y)
//   shot FILE.png        the window's chart area as the display shows it
//   canvas N             the actions that follow go to canvas N (1 or 2)
//                        of a split window
//   report               one JSON line: canvas, chart, viewport, valid
//                        area, status bar, scale bar
//   times                one JSON line: how long each new frame took to paint
//                        since the last "times", in milliseconds
//   memory               one JSON line: the process's resident memory
//   quit                 closes the window (also after the last line)
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "x_input.h"

namespace kavhost {

class HostSession;
class ViewerFrame;

class ViewScript : public wxEvtHandler {
 public:
  // Script lines with their line numbers.
  using Lines = std::vector<std::pair<int, std::string>>;

  ViewScript(HostSession &session, ViewerFrame &frame, Lines lines);
  // False with the line number when a line is not an action.
  static bool load(const std::string &path, Lines &lines, std::string &error);
  // Runs the script once the window has shown its first frame; false when
  // the display offers no synthetic input.
  bool start(std::string &problem);
  // No more actions: the window is closing.
  void stop() {
    m_stopped = true;
    m_timer.Stop();
  }
  bool failed() const { return m_failed; }

 private:
  struct Step {
    std::string what;
    std::function<bool()> act;   // false: the script fails
    std::function<bool()> done;  // the window has taken the action in
    bool repeat = false;         // act again until done (for pointer moves)
  };
  void OnTick(wxTimerEvent &);
  void advance();
  void fail(const std::string &problem);
  void expand(const std::string &line);
  void pointerTo(wxPoint at, std::vector<Step> &steps);
  // Every change of the view is on the screen.
  bool settled() const;
  bool shot(const std::string &file);
  void report();

  HostSession &m_session;
  ViewerFrame &m_frame;
  Lines m_lines;
  size_t m_next = 0;
  std::deque<Step> m_steps;
  bool m_acted = false;
  unsigned m_mark = 0;  // a counter of the window's before an action
  std::chrono::steady_clock::time_point m_deadline, m_again;
  XInput m_input;
  wxTimer m_timer;
  bool m_failed = false;
  bool m_stopped = false;
};

}  // namespace kavhost
