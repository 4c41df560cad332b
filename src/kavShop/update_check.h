// Which installed chart sets have a newer index than the one stored beside them.
#pragma once

#include <wx/window.h>

// 0, or the last non-zero result of an index download; the downloads'
// dialogs are shown over `parent`.
int doUpdateCheck(wxWindow *parent);
