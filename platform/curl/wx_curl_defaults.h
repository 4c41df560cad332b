// What every transfer of the kit carries: the browser-like User-Agent and
// headers, redirects followed (from https to https only), the server's
// certificate verified.
#pragma once

#include <curl/curl.h>
#include <wx/string.h>

#include <string>

namespace kav::curl {

// Initialises libcurl once for the process; safe from any thread.
void ensureGlobalInit();

// Owns the header list a handle points at; the list must outlive the transfer.
class HeaderList {
 public:
  HeaderList();
  ~HeaderList();
  HeaderList(const HeaderList &) = delete;
  HeaderList &operator=(const HeaderList &) = delete;
  curl_slist *get() const { return m_list; }
  // One more header line, "Name: value"; before the transfer is prepared.
  void add(const std::string &line) { m_list = curl_slist_append(m_list, line.c_str()); }

 private:
  curl_slist *m_list = nullptr;
};

constexpr long kMaxRedirects = 10;

// Whether both addresses have the same scheme, host and port (a missing
// port taken as the scheme's own); false when either cannot be parsed.
bool sameOrigin(const wxString &first, const wxString &second);

// Sets the address and the kit's defaults on a fresh handle; caBundle empty
// means the system's store.
void applyDefaults(CURL *handle, const wxString &url, const HeaderList &headers,
                   const wxString &caBundle);

}  // namespace kav::curl
