/*
 * Makes pointer, button and key events through the X server's XTest extension, over a display
 * connection of its own. Key names become keysyms, then the keyboard's key codes, with Shift and
 * Control pressed around them as needed. The constructor leaves m_display null when it cannot
 * work, so ok() must be true before any other method is called.
 */
#include "x_input.h"

// Xlib after the toolkit's headers: its macros (None, Bool, Status) clash.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kavhost {
namespace {

KeySym keySymFor(const std::string &name) {
  static const struct {
    const char *name;
    KeySym sym;
  } kNamed[] = {{"pageup", XK_Prior}, {"pagedown", XK_Next}, {"home", XK_Home},
                {"left", XK_Left},    {"right", XK_Right},   {"up", XK_Up},
                {"down", XK_Down},    {"escape", XK_Escape}};
  for (const auto &named : kNamed)
    if (name == named.name) return named.sym;
  // Printable ASCII keysyms are the characters themselves.
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return KeySym(name[0]);
  // Names are matched exactly, in lower case; a space, an empty name or an unknown word ends here.
  return NoSymbol;
}

// Only a leading prefix counts: "ctrl+q" gives "q", while "+" stays itself.
std::string withoutControl(const std::string &name) {
  return name.rfind("ctrl+", 0) == 0 ? name.substr(5) : name;
}

}  // namespace

// Tells only that the name is known; key() can still fail if the present keyboard layout lacks the
// key.
bool isKeyName(const std::string &name) { return keySymFor(withoutControl(name)) != NoSymbol; }

XInput::XInput() {
  m_display = XOpenDisplay(nullptr);
  int event, error, major, minor;
  // Without the extension the connection is of no use, so it is closed and ok() reports false.
  if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
    XCloseDisplay(m_display);
    m_display = nullptr;
  }
}

XInput::~XInput() {
  if (m_display) XCloseDisplay(m_display);
}

// A round trip: the server has made the events when this returns.
void XInput::flush() { XSync(m_display, False); }

wxPoint XInput::position() {
  Window root, child;
  int x = 0, y = 0, wx, wy;
  unsigned mask;
  XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &wx, &wy, &mask);
  return wxPoint(x, y);
}

void XInput::moveTo(wxPoint screen) {
  // Screen -1 means the one the pointer is on.
  XTestFakeMotionEvent(m_display, -1, screen.x, screen.y, CurrentTime);
  flush();
}

void XInput::button(int number, bool down) {
  XTestFakeButtonEvent(m_display, unsigned(number), down ? True : False, CurrentTime);
  flush();
}

bool XInput::key(const std::string &name) {
  const bool control = name != withoutControl(name);
  const KeySym sym = keySymFor(withoutControl(name));
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
  if (code == 0) return false;
  // A character on the key's second level ('+' over '=') needs Shift.
  const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym &&
                     XkbKeycodeToKeysym(m_display, code, 0, 1) == sym;
  const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
  const KeyCode controlCode = XKeysymToKeycode(m_display, XK_Control_L);
  // Modifiers go down before the key and come up after it, in reverse order, so none stays held
  // for later input.
  if (control) XTestFakeKeyEvent(m_display, controlCode, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(m_display, code, True, CurrentTime);
  XTestFakeKeyEvent(m_display, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
  if (control) XTestFakeKeyEvent(m_display, controlCode, False, CurrentTime);
  flush();
  return true;
}

}  // namespace kavhost
