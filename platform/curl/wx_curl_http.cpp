/*
 * Runs one blocking libcurl request at a time, with a fresh easy handle for each, and leaves the
 * outcome in members that the next request overwrites. Post and Get choose the method and the
 * write callback, then hand the handle to perform, which adds the shared options and runs the
 * transfer. Post walks redirects itself, one request per hop, so that it can check each address
 * before the body goes there.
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
  // Checked before appending, so the string stays within the limit: with 33,554,000 bytes held, a
  // chunk of 16,384 would pass 33,554,432. Returning less than was offered makes libcurl fail the
  // transfer.
  if (body->size() + bytes > wxCurlHTTP::kMaxBodyBytes) return 0;
  body->append(data, bytes);
  return bytes;
}

size_t writeToStream(char *data, size_t size, size_t count, void *user) {
  auto *out = static_cast<wxOutputStream *>(user);
  const size_t bytes = size * count;
  out->Write(data, bytes);
  return out->LastWrite();
}

}  // namespace

wxCurlHTTP::wxCurlHTTP() { kav::curl::ensureGlobalInit(); }

wxCurlHTTP::~wxCurlHTTP() = default;

void wxCurlHTTP::SetCurlHandleToDefaults(CURL *) {}

bool wxCurlHTTP::Post(const char *buffer, size_t size, const wxString &url) {
  m_refusedRedirect.clear();
  wxString target = url;
  // hop counts the redirects already followed: a limit of 5 would allow six requests, and a
  // redirect in the sixth reply fails.
  for (long hop = 0;; ++hop) {
    wxString redirect;
    if (!postOnce(buffer, size, target, redirect)) return false;
    if (redirect.empty()) return true;
    if (hop >= kav::curl::kMaxRedirects) {
      m_errorString = "Too many redirects";
      return false;
    }
    if (!kav::curl::sameOrigin(target, redirect)) {
      m_refusedRedirect = redirect;
      m_errorString = "Redirect to another host refused: " + redirect;
      return false;
    }
    target = redirect;
  }
}

// One POST, redirects not followed: a redirect's address, when the reply
// is one, goes to `redirect`.
bool wxCurlHTTP::postOnce(const char *buffer, size_t size, const wxString &url,
                          wxString &redirect) {
  m_responseBody.clear();
  Handle handle(curl_easy_init());
  if (!handle) return false;
  curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying, so the buffer must last until perform returns. The
  // explicit size lets the body contain zero bytes.
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, buffer);
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, writeToString);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &m_responseBody);
  if (!perform(handle.get(), url, false)) return false;
  const char *location = nullptr;
  // The address belongs to the handle, so it is copied before the handle goes. A 3xx reply without
  // a location leaves redirect empty, and Post takes it as the final reply.
  if (m_responseCode / 100 == 3 && curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL,
                                                     &location) == CURLE_OK && location)
    redirect = wxString::FromUTF8(location);
  return true;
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

bool wxCurlHTTP::perform(CURL *handle, const wxString &url, bool followRedirects) {
  kav::curl::HeaderList headers;
  kav::curl::applyDefaults(handle, url, headers, m_caBundle);
  // Set after the defaults, because the later value of an option wins; the subclass hook below
  // follows for the same reason.
  if (!followRedirects) curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  if (m_httpsOnly) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (m_timeoutSecs > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT, m_timeoutSecs);
  SetCurlHandleToDefaults(handle);

  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode result = curl_easy_perform(handle);
  // Read after a failure too: a transfer that breaks off in the body still reports the status that
  // came before it.
  m_responseCode = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &m_responseCode);
  if (result == CURLE_OK) {
    m_errorString.clear();
    return true;
  }
  m_errorString = wxString::FromUTF8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
  return false;
}
