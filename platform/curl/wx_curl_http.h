// The kit's HTTP client: a blocking POST of a form body or GET into a
// stream, then the HTTP status and, for a POST, the reply body.
#pragma once

#include <curl/curl.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <string>

class wxCurlHTTP {
 public:
  wxCurlHTTP();
  virtual ~wxCurlHTTP();
  wxCurlHTTP(const wxCurlHTTP &) = delete;
  wxCurlHTTP &operator=(const wxCurlHTTP &) = delete;

  // Overall time-out of a transfer in seconds; 0 means none.
  void SetTimeout(long seconds) { m_timeoutSecs = seconds; }
  // File of trusted certificates; empty means the system's store.
  void SetCABundle(const wxString &path) { m_caBundle = path; }
  // Allows only "https", for the request and for every redirect it follows.
  void SetHttpsOnly(bool httpsOnly) { m_httpsOnly = httpsOnly; }

  // POSTs the bytes as an application/x-www-form-urlencoded body; the reply
  // is kept in GetResponseBody(). False when the transfer failed. A body
  // may hold secrets: it follows a redirect (any of 301, 302, 303, 307 and
  // 308, still as a POST) only within the same scheme, host and port, and
  // a redirect elsewhere fails the transfer with RedirectRefused() set.
  bool Post(const char *buffer, size_t size, const wxString &url);
  // GETs the URL, writing the reply body into the stream. False when the
  // transfer failed.
  bool Get(wxOutputStream &out, const wxString &url);

  // The HTTP status of the last transfer; 0 when no status line arrived.
  long GetResponseCode() const { return m_responseCode; }
  const std::string &GetResponseBody() const { return m_responseBody; }
  // libcurl's description of the last failure, empty after a success.
  wxString GetErrorString() const { return m_errorString; }
  // The address a POST was redirected to and not sent to; empty when none.
  wxString RedirectRefused() const { return m_refusedRedirect; }

  // Replies kept in memory are cut off (and the transfer failed) beyond this.
  static constexpr size_t kMaxBodyBytes = 32 * 1024 * 1024;

 protected:
  // Called on the handle after the kit's defaults when a transfer is
  // prepared; subclasses adjust the request here.
  virtual void SetCurlHandleToDefaults(CURL *handle);

 private:
  bool perform(CURL *handle, const wxString &url, bool followRedirects = true);
  bool postOnce(const char *buffer, size_t size, const wxString &url, wxString &redirect);

  long m_timeoutSecs = 0;
  wxString m_caBundle;
  bool m_httpsOnly = false;
  long m_responseCode = 0;
  std::string m_responseBody;
  wxString m_errorString;
  wxString m_refusedRedirect;
};
