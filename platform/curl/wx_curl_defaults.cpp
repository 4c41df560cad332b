/*
 * Prepares libcurl handles with shared defaults and compares the origins of addresses. A caller
 * runs ensureGlobalInit() before other libcurl work, builds a HeaderList, then passes it with a
 * fresh handle to applyDefaults(). The handle keeps only a pointer to that list.
 */
#include "wx_curl_defaults.h"

#include <memory>
#include <mutex>
#include <string>

namespace kav::curl {

namespace {
constexpr char kUserAgent[] =
    "Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:35.0) Gecko/20100101 Firefox/35.0";
// This and the next are whole header lines, while the User-Agent above is a value alone, since its
// option adds the name.
constexpr char kAcceptHeader[] =
    "Accept: application/xml,text/html,application/xhtml+xml;q=0.9,*/*;q=0.8";
constexpr char kConnectionHeader[] = "Connection: keep-alive";

struct UrlDeleter {
  void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// Scheme, host and port as libcurl reads them, lower case; empty when the
// address cannot be parsed.
std::string origin(const wxString &address) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.utf8_str().data(), 0) != CURLUE_OK)
    return {};
  std::string parts;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char *value = nullptr;
    if (curl_url_get(url.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
    // The line ends keep host a1 with port 80 apart from host a with port 180.
    parts += wxString::FromUTF8(value).Lower().utf8_string() + '\n';
    curl_free(value);
  }
  return parts;
}

}  // namespace

bool sameOrigin(const wxString &first, const wxString &second) {
  const std::string a = origin(first);
  // Without the check for empty, two addresses that both fail to parse would count as the same
  // origin.
  return !a.empty() && a == origin(second);
}

void ensureGlobalInit() {
  static std::once_flag once;
  // Threads arriving together wait here until the first has finished the initialisation.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HeaderList::HeaderList() {
  m_list = curl_slist_append(m_list, kAcceptHeader);
  m_list = curl_slist_append(m_list, kConnectionHeader);
}

HeaderList::~HeaderList() { curl_slist_free_all(m_list); }

void applyDefaults(CURL *handle, const wxString &url, const HeaderList &headers,
                   const wxString &caBundle) {
  // libcurl copies string options, so the temporary UTF-8 buffer may go after the call; the header
  // list below is not copied.
  curl_easy_setopt(handle, CURLOPT_URL, url.utf8_str().data());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // Keeps libcurl from using signals for timeouts, which is unsuitable in programs with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // What was asked for over https is not handed over to plain http.
  const bool secure = url.Lower().StartsWith("https://");
  // Lowering the case above lets an address written with HTTPS get the strict rule too.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host asked for.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caBundle.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle.utf8_str().data());
  // Any encoding libcurl can decode; wxCurlHTTPNoZIP asks for none.
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
}

}  // namespace kav::curl
