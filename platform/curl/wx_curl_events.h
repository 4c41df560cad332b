// Events of a background transfer, posted from the kit's thread to an event
// handler and processed on the thread that runs that handler's loop.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

class wxCurlBeginPerformEvent : public wxEvent {
 public:
  explicit wxCurlBeginPerformEvent(const wxString &url = wxEmptyString);
  wxEvent *Clone() const override { return new wxCurlBeginPerformEvent(*this); }
  wxString GetURL() const { return m_url; }

 private:
  wxString m_url;
};

class wxCurlDownloadEvent : public wxEvent {
 public:
  wxCurlDownloadEvent(const wxString &url = wxEmptyString, double downloaded = 0, double total = 0,
                      double speed = 0);
  wxEvent *Clone() const override { return new wxCurlDownloadEvent(*this); }
  wxString GetURL() const { return m_url; }
  double GetDownloadedBytes() const { return m_downloaded; }
  // 0 while the size is not known.
  double GetTotalBytes() const { return m_total; }
  // Average transfer speed in bytes per second.
  double GetSpeed() const { return m_speed; }
  // The speed as a size without decimals plus "/s", e.g. "12 KB/s"; a blank
  // while the speed is 0.
  wxString GetHumanReadableSpeed() const;

 private:
  wxString m_url;
  double m_downloaded;
  double m_total;
  double m_speed;
};

class wxCurlEndPerformEvent : public wxEvent {
 public:
  wxCurlEndPerformEvent(const wxString &url = wxEmptyString, long responseCode = 0,
                        bool transferOk = false, bool aborted = false);
  wxEvent *Clone() const override { return new wxCurlEndPerformEvent(*this); }
  wxString GetURL() const { return m_url; }
  // The HTTP status; 0 when no status line arrived.
  long GetResponseCode() const { return m_responseCode; }
  // The transfer completed and the server answered with a 2xx status.
  bool IsSuccessful() const;
  bool IsAborted() const { return m_aborted; }
  // The body was declared or grew longer than the transfer's limit.
  bool IsTooLarge() const { return m_tooLarge; }
  void SetTooLarge(bool tooLarge) { m_tooLarge = tooLarge; }

  // What the reply said of resuming: whether it takes byte ranges, and what
  // names this version of the resource for a later range request (a strong
  // ETag, else its Last-Modified date; empty without either).
  bool AcceptsRanges() const { return m_acceptsRanges; }
  wxString GetValidator() const { return m_validator; }
  void SetResumeInfo(bool acceptsRanges, const wxString &validator) {
    m_acceptsRanges = acceptsRanges;
    m_validator = validator;
  }

 private:
  wxString m_url;
  long m_responseCode;
  bool m_transferOk;
  bool m_aborted;
  bool m_tooLarge = false;
  bool m_acceptsRanges = false;
  wxString m_validator;
};

wxDECLARE_EVENT(wxCURL_BEGIN_PERFORM_EVENT, wxCurlBeginPerformEvent);
wxDECLARE_EVENT(wxCURL_DOWNLOAD_EVENT, wxCurlDownloadEvent);
wxDECLARE_EVENT(wxCURL_END_PERFORM_EVENT, wxCurlEndPerformEvent);
