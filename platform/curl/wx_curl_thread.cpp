#include "wx_curl_thread.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <memory>

#include "wx_curl_defaults.h"
#include "wx_curl_events.h"

namespace {

// Progress events are posted at most this often, plus once when a transfer
// reaches its total, so that a fast transfer does not flood the handler.
constexpr long long kProgressIntervalMs = 100;

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

wxCurlBaseThread::wxCurlBaseThread(wxEvtHandler *handler, int id) : m_handler(handler), m_id(id) {
  kav::curl::ensureGlobalInit();
}

void wxCurlBaseThread::Post(wxEvent *event) const {
  event->SetId(m_id);
  // The queue takes ownership of the event, so callers pass a new object and must not touch it
  // afterwards.
  wxQueueEvent(m_handler, event);
}

wxCurlBaseThread::~wxCurlBaseThread() { Abort(); }

void wxCurlBaseThread::Abort() {
  m_abort = true;
  Wait();
}

void wxCurlBaseThread::Wait() {
  // A thread cannot join itself, so a call from the worker returns without waiting.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool wxCurlBaseThread::StartThread(std::function<void()> body) {
  // A thread whose body has ended stays joinable until it is joined, so Wait or Abort must come
  // before the next start.
  if (m_thread.joinable()) return false;
  // Both flags are reset before the thread exists; otherwise the new transfer could see the abort
  // of the last one.
  m_abort = false;
  m_finished = false;
  m_thread = std::thread([this, body] {
    body();
    m_finished = true;
  });
  return true;
}

bool wxCurlDownloadThread::Download() {
  if (m_url.empty() || !m_output || !m_handler) return false;
  return StartThread([this] { run(); });
}

void wxCurlDownloadThread::run() {
  Post(new wxCurlBeginPerformEvent(m_url));

  std::unique_ptr<CURL, void (*)(CURL *)> handle(curl_easy_init(), curl_easy_cleanup);
  bool transferOk = false;
  long responseCode = 0;
  if (handle) {
    m_handle = handle.get();
    m_lastPostedBytes = -1;
    m_lastPostMs = 0;
    kav::curl::HeaderList headers;
    kav::curl::applyDefaults(m_handle, m_url, headers, m_caBundle);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, this);
    if (m_stallSeconds > 0) {
      curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, m_stallRate);
      curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, m_stallSeconds);
    }
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    m_reply = {};
    m_bodyOffset = -1;
    if (m_resumeFrom > 0) {
      headers.add("Range: bytes=" + std::to_string(m_resumeFrom) + "-");
      headers.add("If-Range: " + std::string(m_resumeValidator.utf8_str()));
      // A partial body must arrive as sent: decoding would shift its offsets.
      curl_easy_setopt(m_handle, CURLOPT_ACCEPT_ENCODING, nullptr);
    }
    m_received = 0;
    m_tooLarge = false;
    // A declared length above the limit ends the transfer before its body.
    if (m_maxBytes > 0)
      curl_easy_setopt(m_handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
    const CURLcode result = curl_easy_perform(m_handle);
    transferOk = result == CURLE_OK;
    m_tooLarge = m_tooLarge || result == CURLE_FILESIZE_EXCEEDED;
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &responseCode);
    m_handle = nullptr;
  }
  auto *end = new wxCurlEndPerformEvent(m_url, responseCode, transferOk, m_abort);
  end->SetTooLarge(m_tooLarge);
  // A strong ETag names one version byte for byte; a weak one cannot serve
  // a range request, and a date is the fallback.
  const wxString etag = m_reply.etag.StartsWith("W/") ? wxString() : m_reply.etag;
  end->SetResumeInfo(m_reply.acceptsRanges, etag.empty() ? m_reply.lastModified : etag);
  Post(end);
}

// The headers of every reply (a redirect's too) arrive before its body; a
// status line starts a new reply.
size_t wxCurlDownloadThread::onHeader(char *data, size_t size, size_t count, void *self) {
  auto *thread = static_cast<wxCurlDownloadThread *>(self);
  const size_t bytes = size * count;
  const wxString line = wxString::FromUTF8(data, bytes).Trim();
  if (line.StartsWith("HTTP/")) {
    thread->m_reply = {};
    return bytes;
  }
  const wxString name = line.BeforeFirst(':').Trim().Lower();
  const wxString value = line.AfterFirst(':').Trim(false);
  if (name == "etag") thread->m_reply.etag = value;
  if (name == "last-modified") thread->m_reply.lastModified = value;
  if (name == "content-range") thread->m_reply.contentRange = value;
  if (name == "accept-ranges") thread->m_reply.acceptsRanges = value.Lower() == "bytes";
  return bytes;
}

// Where the body that starts now goes: after the bytes already held when
// the reply is the part asked for of the same version, else from the start.
bool wxCurlDownloadThread::startBody() {
  long status = 0;
  curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
  m_bodyOffset = 0;
  if (m_resumeFrom > 0 && status == 206) {
    const wxString expected = wxString::Format("bytes %lld-", m_resumeFrom);
    const bool same = m_reply.etag == m_resumeValidator ||
                      (m_reply.etag.empty() && m_reply.lastModified == m_resumeValidator);
    if (!m_reply.contentRange.StartsWith(expected) || !same) return false;
    m_bodyOffset = m_resumeFrom;
  }
  return !m_bodyStart || m_bodyStart(m_bodyOffset);
}

size_t wxCurlDownloadThread::onData(char *data, size_t size, size_t count, void *self) {
  auto *thread = static_cast<wxCurlDownloadThread *>(self);
  if (thread->m_abort) return 0;
  if (thread->m_bodyOffset < 0 && !thread->startBody()) return 0;
  // Counted as it arrives (after any decoding): a body without a declared
  // length, or one that goes on past it, stops at the limit all the same.
  thread->m_received += static_cast<long long>(size * count);
  if (thread->m_maxBytes > 0 && thread->m_bodyOffset + thread->m_received > thread->m_maxBytes) {
    thread->m_tooLarge = true;
    return 0;
  }
  thread->m_output->Write(data, size * count);
  return thread->m_output->LastWrite();
}

int wxCurlDownloadThread::onProgress(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t,
                                     curl_off_t) {
  auto *thread = static_cast<wxCurlDownloadThread *>(self);
  if (thread->m_abort) return 1;
  const long long now = nowMs();
  const bool complete = dltotal > 0 && dlnow == dltotal;
  const bool due = now - thread->m_lastPostMs >= kProgressIntervalMs;
  if (dlnow == thread->m_lastPostedBytes || (!due && !complete)) return 0;
  thread->m_lastPostedBytes = dlnow;
  thread->m_lastPostMs = now;
  curl_off_t speed = 0;
  curl_easy_getinfo(thread->m_handle, CURLINFO_SPEED_DOWNLOAD_T, &speed);
  // A resumed body counts on from the bytes held already.
  const double held = static_cast<double>(std::max(thread->m_bodyOffset, 0LL));
  thread->Post(new wxCurlDownloadEvent(thread->m_url, held + static_cast<double>(dlnow),
                                       dltotal > 0 ? held + static_cast<double>(dltotal) : 0,
                                       static_cast<double>(speed)));
  return 0;
}
