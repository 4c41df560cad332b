/*
 * The timer runs from construction on, and Start and Stop only flip a flag that every tick reads.
 * While the flag is set, the next tick pulses the bar again, within about 50 ms of a value being
 * set by hand.
 */
#include "in_progress_indicator.h"

namespace {
constexpr int kTimerId = 4356;
constexpr int kPulseMs = 50;
}  // namespace

InProgressIndicator::InProgressIndicator(wxWindow *parent, wxWindowID id, int range,
                                         const wxPoint &pos, const wxSize &size, long style,
                                         const wxString &name)
    : wxGauge(parent, id, range, pos, size, style, wxDefaultValidator, name),
      m_timer(this, kTimerId) {
  Bind(wxEVT_TIMER, &InProgressIndicator::OnTimer, this, kTimerId);
  m_timer.Start(kPulseMs);
}

void InProgressIndicator::Start() { m_running = true; }

void InProgressIndicator::Stop() {
  m_running = false;
  SetValue(0);
}

void InProgressIndicator::OnTimer(wxTimerEvent &) {
  if (m_running) Pulse();
}
