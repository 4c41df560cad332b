// Memory of views that outlives the chart drawing into it: the bitmaps a
// view is drawn into go back to the process when a chart's view cache ends
// and are handed to the next view cache of that size, so a new chart's
// first frame touches no fresh page. Along with each bitmap goes what is
// known of its content, so a new view writes only what differs.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "view_pixels.h"

// A bitmap of the view, drawn into through its surface's pixels.
struct ViewFrame {
  std::unique_ptr<wxBitmap> bitmap;
  // Every pixel outside is black.
  wxRect inked;
};

// Two frames: the one that shows the view, and the one the next frame may
// be drawn into while the host still holds the first.
struct ViewSurface {
  ViewSurface(int w, int h) : width(w), height(h) {}
  int width, height;
  ViewFrame frames[2];
  int current = 0;
};

// A new bitmap of a view, the toolkit's own surface, every pixel black.
// Null when memory cannot be had.
wxBitmap *newViewBitmap(int width, int height);

// The pixels of a view bitmap, to be written in place; none for a bitmap
// that is not the toolkit's RGB24 image surface. After writing, and before
// the bitmap is painted, viewPixelsWritten tells the toolkit.
ViewTarget viewPixelsOf(wxBitmap &bitmap);
void viewPixelsWritten(wxBitmap &bitmap);

// Until the process makes its first view, makes the pages of a 1920 x 1080
// view's two frames resident, so that drawing them takes no page fault: for
// a chart being opened, off its first frame's clock. Later views take the
// memory of earlier ones.
void prepareViewMemory();
// Counts the process as having made no view yet, so that the next
// prepareViewMemory makes memory ready again: once the kept surfaces are gone.
void forgetViewsMade();

// A surface of that size the process kept, or a new one without bitmaps.
std::unique_ptr<ViewSurface> takeViewSurface(int width, int height);
// Keeps the surface for the next view of its size. A bitmap someone else
// still holds is let go of here, never written again.
void keepViewSurface(std::unique_ptr<ViewSurface> surface);

// Lets go of every surface kept for later views, while the toolkit still
// runs: for the plug-in's end. Views made later start afresh.
void releaseViewMemory();
