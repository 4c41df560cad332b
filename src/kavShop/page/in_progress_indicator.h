// The shop page's busy gauge: pulses on its own timer while running.
#pragma once

#include <wx/gauge.h>
#include <wx/timer.h>

class InProgressIndicator : public wxGauge {
 public:
  InProgressIndicator(wxWindow *parent, wxWindowID id, int range, const wxPoint &pos,
                      const wxSize &size, long style, const wxString &name);

  void Start();
  // Stops pulsing and empties the gauge.
  void Stop();

 private:
  void OnTimer(wxTimerEvent &event);

  wxTimer m_timer;
  bool m_running = false;
};
