/*
 * Runs each transfer as one blocking libcurl call on a handle of its own. Post and Get choose the
 * method and the place for the reply body, then pass the handle to perform, which applies the
 * shared defaults, this object's settings and the subclass hook, in that order. Status and error
 * text are kept in the object for the caller to read afterwards.
 */
#include "wx_curl_http.h"

#include <memory>

#include "wx_curl_defaults.h"

namespace {

struct HandleDeleter {
  void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;

size_t writeToString(char *data, size_t size, size_t count, void *user) {
  auto *body = static_cast<std::string *>(user);
  const size_t bytes = size * count;
  // Returning fewer bytes than were offered makes libcurl fail the transfer. A body of exactly
  // 33554432 bytes still passes; the chunk that would exceed it is dropped whole, and what came
  // before stays in the string.
  if (body->size() + bytes > wxCurlHTTP::kMaxBodyBytes) return 0;
  body->append(data, bytes);
  return bytes;
}

size_t writeToStream(char *data, size_t size, size_t count, void *user) {
  auto *out = static_cast<wxOutputStream *>(user);
  const size_t bytes = size * count;
  out->Write(data, bytes);
  // A short count, as from a full disk, ends the transfer with a write error.
  return out->LastWrite();
}

}  // namespace

wxCurlHTTP::wxCurlHTTP() { kav::curl::ensureGlobalInit(); }

wxCurlHTTP::~wxCurlHTTP() = default;

void wxCurlHTTP::SetCurlHandleToDefaults(CURL *) {}

bool wxCurlHTTP::Post(const char *buffer, size_t size, const wxString &url) {
  m_responseBody.clear();
  Handle handle(curl_easy_init());
  if (!handle) return false;
  curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying the bytes, so the buffer must stay valid until
  // perform returns.
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, buffer);
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
  // Keep POST (and its body) across 301/302/303 as well.
  curl_easy_setopt(handle.get(), CURLOPT_POSTREDIR, CURL_REDIR_POST_ALL);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, writeToString);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &m_responseBody);
  return perform(handle.get(), url);
}

bool wxCurlHTTP::Get(wxOutputStream &out, const wxString &url) {
  m_responseBody.clear();
  Handle handle(curl_easy_init());
  if (!handle) return false;
  curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, writeToStream);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &out);
  return perform(handle.get(), url);
}

bool wxCurlHTTP::perform(CURL *handle, const wxString &url) {
  kav::curl::HeaderList headers;
  kav::curl::applyDefaults(handle, url, headers, m_caBundle);
  if (m_httpsOnly) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (m_timeoutSecs > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT, m_timeoutSecs);
  SetCurlHandleToDefaults(handle);

  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode result = curl_easy_perform(handle);
  m_responseCode = 0;
  // The status is read after a failure too, so a reply that broke off midway still shows it. The
  // return value follows libcurl's result, not this status.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &m_responseCode);
  if (result == CURLE_OK) {
    m_errorString.clear();
    return true;
  }
  // libcurl does not fill the buffer for every error; the general text for the code then stands
  // in.
  m_errorString = wxString::FromUTF8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
  return false;
}
