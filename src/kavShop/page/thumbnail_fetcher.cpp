/*
 * Works through a queue of thumbnail downloads, one transfer at a time. request() queues a chart
 * set and starts a transfer when none is running; the transfer's end event or the time limit then
 * closes it through finishCurrent() and starts the next. m_transferId grows whenever a transfer
 * starts or is given up, so a late end event no longer matches. startRound() has to come before
 * request(), which does nothing while m_open is false.
 */
#include "thumbnail_fetcher.h"

#include <wx/filename.h>

#include "shop_settings.h"

ThumbnailFetcher::ThumbnailFetcher(std::function<void(const itemChartPtr &)> arrived)
    : m_arrived(std::move(arrived)), m_timeLimit(this) {
  Bind(wxCURL_END_PERFORM_EVENT, &ThumbnailFetcher::onEnd, this);
  Bind(wxEVT_TIMER, &ThumbnailFetcher::onTimeLimit, this);
}

ThumbnailFetcher::~ThumbnailFetcher() { stop(); }

void ThumbnailFetcher::startRound() {
  stop();
  m_asked.clear();
  m_open = true;
}

void ThumbnailFetcher::request(const itemChartPtr &chart) {
  if (!m_open || !m_asked.insert(chart->productSKU).second) return;
  if (wxFileName::FileExists(chart->thumbnailFilePath())) return;
  m_queue.push_back(chart);
  if (!m_current) startNext();
}

void ThumbnailFetcher::stop() {
  m_open = false;
  m_queue.clear();
  m_timeLimit.Stop();
  // An end event still queued from the old thread now fails the id test in onEnd(). The thread
  // goes before the file because it writes into that file's stream.
  ++m_transferId;
  m_thread.reset();
  m_file.reset();
  m_current.reset();
  m_busy.reset();
}

void ThumbnailFetcher::startNext() {
  while (m_open && !m_queue.empty()) {
    itemChartPtr chart = m_queue.front();
    m_queue.pop_front();
    const wxString url = chart->thumbnailRequestURL();
    if (url.empty()) continue;
    auto file = std::make_unique<ThumbnailFile>(chart->thumbnailFilePath());
    auto thread = std::make_unique<wxCurlDownloadThread>(this, ++m_transferId);
    thread->SetURL(url);
    const ShopSettings settings = readShopSettings();
    thread->SetCABundle(settings.caBundle);
    thread->SetOutputStream(file.get());
    m_current = chart;
    m_file = std::move(file);
    m_thread = std::move(thread);
    if (!m_file->IsOk() || !m_thread->Download()) {
      // A transfer that can't start is reported like a failed one; if that ends the round, m_open
      // is false and the loop stops.
      finishCurrent(0);
      continue;
    }
    if (!m_busy) m_busy = std::make_unique<wxBusyCursor>();
    // A thumbnail that has not arrived by then is a failed one: it ends the round.
    m_timeLimit.StartOnce(int(settings.serviceTimeoutSeconds * 1000));
    return;
  }
  m_busy.reset();
}

void ThumbnailFetcher::onEnd(wxCurlEndPerformEvent &event) {
  if (event.GetId() != m_transferId || !m_current) return;
  m_timeLimit.Stop();
  // The thread has posted its last event; joining it is immediate.
  m_thread.reset();
  // A body cut after its status line, or beyond the size bound, reads as 0.
  long status = event.GetResponseCode();
  // A failed transfer answered with 404 keeps its 404 unless it was aborted; a 200 whose commit()
  // fails becomes 0.
  if (event.IsSuccessful() ? !m_file->commit() : status == 200 || event.IsAborted()) status = 0;
  finishCurrent(status);
  startNext();
}

void ThumbnailFetcher::onTimeLimit(wxTimerEvent &) {
  if (!m_current) return;
  ++m_transferId;
  m_thread.reset();
  finishCurrent(0);
  startNext();
}

void ThumbnailFetcher::finishCurrent(long status) {
  const itemChartPtr chart = std::move(m_current);
  m_thread.reset();
  m_file.reset();
  if (!chart->reportThumbnailStatus(status)) {
    m_open = false;
    m_queue.clear();
    return;
  }
  chart->thumbnailImage = wxImage();
  m_arrived(chart);
}
