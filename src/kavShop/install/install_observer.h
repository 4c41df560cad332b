// What an install tells the one who watches it, the shop page: the status
// line, the gauge, the exact bytes of the running transfer, and its changes
// of state. The page hands itself to the install and takes itself back
// when it goes; the install runs on without one.
#pragma once

#include <wx/string.h>

class InstallObserver {
 public:
  virtual ~InstallObserver() = default;
  virtual void installStatus(const wxString &text) = 0;
  // 0 to 100.
  virtual void installGauge(int percent) = 0;
  // Every progress report of the running transfer; total 0 while unknown.
  virtual void installBytes(double received, double total) = 0;
  // An install began, or one step gave way to the next.
  virtual void installStepped() = 0;
  // The install has ended, whichever way.
  virtual void installEnded() = 0;
};
