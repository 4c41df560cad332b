// Input a person would give, made by the X server itself through its XTest
// extension: the events reach the window through the same path as a real
// mouse and keyboard, focus and grabs included.
#pragma once

#include <string>

#include <wx/gdicmn.h>

struct _XDisplay;

namespace kavhost {

// Whether `name` is one that XInput::key knows.
bool isKeyName(const std::string &name);

class XInput {
 public:
  // Connects to the display of $DISPLAY; ok() is false without one or
  // without the XTest extension.
  XInput();
  ~XInput();
  XInput(const XInput &) = delete;
  XInput &operator=(const XInput &) = delete;

  bool ok() const { return m_display != nullptr; }
  // The pointer to a position on the screen, and where it is.
  void moveTo(wxPoint screen);
  wxPoint position();
  // Button 1 is the left button; 4 and 5 are one wheel click up and down.
  void button(int number, bool down);
  // Presses and releases a key by name: one printable character, or
  // pageup, pagedown, home, left, right, up, down, escape; "ctrl+K" holds
  // Control. False for a name the keyboard has no key for.
  bool key(const std::string &name);

 private:
  void flush();
  _XDisplay *m_display = nullptr;
};

}  // namespace kavhost
