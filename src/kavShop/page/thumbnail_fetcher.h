// The thumbnails of the chart sets the page draws, fetched one at a time on
// the kit's download thread: a slow or silent thumbnail server never holds
// the page, and only panels that are shown ask for theirs. The first failure
// of a round (from one chart-list refresh to the next) ends the round.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>

#include "itemChart.h"
#include "thumbnail_file.h"
#include "wx_curl_events.h"
#include "wx_curl_thread.h"

class ThumbnailFetcher : public wxEvtHandler {
 public:
  // `arrived` runs on the main thread once a chart set's thumbnail file is in.
  explicit ThumbnailFetcher(std::function<void(const itemChartPtr &)> arrived);
  ~ThumbnailFetcher() override;

  // A refresh succeeded: thumbnails may be fetched again.
  void startRound();
  // A panel shows the chart set: its thumbnail is fetched unless the file
  // is there, it was asked for in this round, or the round has ended.
  void request(const itemChartPtr &chart);
  // Ends the running fetch and the round.
  void stop();

 private:
  void startNext();
  void onEnd(wxCurlEndPerformEvent &event);
  void onTimeLimit(wxTimerEvent &);
  void finishCurrent(long status);

  std::function<void(const itemChartPtr &)> m_arrived;
  std::deque<itemChartPtr> m_queue;
  std::set<wxString> m_asked;
  itemChartPtr m_current;
  std::unique_ptr<ThumbnailFile> m_file;
  std::unique_ptr<wxCurlDownloadThread> m_thread;
  // The busy cursor shows while thumbnails are on their way.
  std::unique_ptr<wxBusyCursor> m_busy;
  wxTimer m_timeLimit;
  int m_transferId = 0;
  bool m_open = false;
};
