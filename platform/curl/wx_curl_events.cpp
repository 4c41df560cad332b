/*
 * Defines the event types for a transfer's start, progress and end, and the events that carry its
 * address and figures to a handler. They hold values only and start no transfer.
 */
#include "wx_curl_events.h"

#include <wx/filename.h>

wxDEFINE_EVENT(wxCURL_BEGIN_PERFORM_EVENT, wxCurlBeginPerformEvent);
wxDEFINE_EVENT(wxCURL_DOWNLOAD_EVENT, wxCurlDownloadEvent);
wxDEFINE_EVENT(wxCURL_END_PERFORM_EVENT, wxCurlEndPerformEvent);

wxCurlBeginPerformEvent::wxCurlBeginPerformEvent(const wxString &url)
    : wxEvent(wxID_ANY, wxCURL_BEGIN_PERFORM_EVENT), m_url(url) {}

wxCurlDownloadEvent::wxCurlDownloadEvent(const wxString &url, double downloaded, double total,
                                         double speed)
    : wxEvent(wxID_ANY, wxCURL_DOWNLOAD_EVENT),
      m_url(url),
      m_downloaded(downloaded),
      m_total(total),
      m_speed(speed) {}

wxString wxCurlDownloadEvent::GetHumanReadableSpeed() const {
  // No speed yet gives a blank, not "0 B/s".
  if (m_speed <= 0) return " ";
  return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(m_speed)),
                                          wxEmptyString, 0) +
         "/s";
}

wxCurlEndPerformEvent::wxCurlEndPerformEvent(const wxString &url, long responseCode,
                                             bool transferOk, bool aborted)
    : wxEvent(wxID_ANY, wxCURL_END_PERFORM_EVENT),
      m_url(url),
      m_responseCode(responseCode),
      m_transferOk(transferOk),
      m_aborted(aborted) {}

bool wxCurlEndPerformEvent::IsSuccessful() const {
  // Needs both a completed transfer and a 2xx answer: 206 passes, but a 404 whose page arrived
  // whole does not, nor does code 0.
  return m_transferOk && m_responseCode >= 200 && m_responseCode < 300;
}
