// The kit's background transfer: a thread that downloads a URL into an
// output stream and posts begin, progress and end events to a handler.
#pragma once

#include <curl/curl.h>
#include <wx/event.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <atomic>
#include <functional>
#include <thread>

class wxCurlBaseThread {
 public:
  // Events go to the handler, which must outlive the thread, and carry the
  // id, so that a handler can tell one transfer's events from another's.
  explicit wxCurlBaseThread(wxEvtHandler *handler, int id = wxID_ANY);
  // Aborts a running transfer and waits for the thread.
  virtual ~wxCurlBaseThread();
  wxCurlBaseThread(const wxCurlBaseThread &) = delete;
  wxCurlBaseThread &operator=(const wxCurlBaseThread &) = delete;

  void SetURL(const wxString &url) { m_url = url; }
  wxString GetURL() const { return m_url; }
  // File of trusted certificates; empty means the system's store.
  void SetCABundle(const wxString &path) { m_caBundle = path; }

  bool IsRunning() const { return m_thread.joinable() && !m_finished; }
  // Ends the transfer and waits for the thread; the end event still arrives.
  void Abort();
  // Waits for the thread to end.
  void Wait();

 protected:
  // Runs the body on a new thread; false while one runs.
  bool StartThread(std::function<void()> body);
  // Queues the event for the handler, marked with this transfer's id.
  void Post(wxEvent *event) const;
  wxEvtHandler *m_handler;
  int m_id;
  wxString m_url;
  wxString m_caBundle;
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_finished{false};

 private:
  std::thread m_thread;
};

class wxCurlDownloadThread : public wxCurlBaseThread {
 public:
  explicit wxCurlDownloadThread(wxEvtHandler *handler, int id = wxID_ANY)
      : wxCurlBaseThread(handler, id) {}
  // The transfer uses this object's members, so it ends before they go.
  ~wxCurlDownloadThread() override { Abort(); }

  // The stream that receives the body; owned by the caller, who must keep it
  // until the end event has arrived.
  void SetOutputStream(wxOutputStream *out) { m_output = out; }
  // A transfer that receives less than `bytesPerSecond` on average over
  // this many seconds fails; 0 seconds, the default, sets no limit.
  void SetStallTimeout(long seconds, long bytesPerSecond = 1) {
    m_stallSeconds = seconds;
    m_stallRate = bytesPerSecond;
  }
  // A body that is declared or grows longer than this fails the transfer
  // as too large; 0, the default, sets no limit.
  void SetMaxBytes(long long bytes) { m_maxBytes = bytes; }

  // Asks for the body from byte `from` on (a range request), sent only if
  // the resource is still the one `validator` names; a reply of the whole
  // body instead is taken too. 0 asks for the whole body.
  void SetResume(long long from, const wxString &validator) {
    m_resumeFrom = from;
    m_resumeValidator = validator;
  }
  // Told, before the first byte of the body arrives, where in the file the
  // body starts: `from` for a partial reply that matches the range and its
  // validator, 0 for a whole one. False fails the transfer. A partial
  // reply that does not match fails it too.
  void SetBodyStart(std::function<bool(long long offset)> start) { m_bodyStart = std::move(start); }

  // Starts the thread; false without a URL or stream or while one runs.
  bool Download();

 private:
  void run();
  static int onProgress(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t);
  static size_t onData(char *data, size_t size, size_t count, void *self);
  static size_t onHeader(char *data, size_t size, size_t count, void *self);
  bool startBody();

  wxOutputStream *m_output = nullptr;
  long m_stallSeconds = 0;
  long m_stallRate = 1;
  long long m_maxBytes = 0;
  long long m_received = 0;
  bool m_tooLarge = false;
  CURL *m_handle = nullptr;  // the running transfer's handle, used on its thread only
  long long m_lastPostedBytes = -1;
  long long m_lastPostMs = 0;
  long long m_resumeFrom = 0;
  wxString m_resumeValidator;
  std::function<bool(long long)> m_bodyStart;
  // The last reply's headers, as far as resuming needs them; where its
  // body goes in the file (-1 until its first byte).
  struct ReplyHeaders {
    wxString etag, lastModified, contentRange;
    bool acceptsRanges = false;
  } m_reply;
  long long m_bodyOffset = -1;
};
