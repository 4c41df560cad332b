// OCPN_downloadFile: a blocking download on libcurl with its progress on
// standard error when that is a terminal. Certificates are verified, against the CA bundle of the
// setting "/PlugIns/kav_pi/CABundle" or $CURL_CA_BUNDLE when one is given;
// an https download follows redirects to https only.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <curl/curl.h>
#include <wx/filename.h>

#include "host_config.h"
#include "ocpn_plugin.h"
#include "progress_line.h"

namespace {

struct CurlDeleter {
  void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct FileCloser {
  void operator()(FILE *f) const { fclose(f); }
};

std::string caBundle() {
  wxString bundle;
  if (wxFileConfig *config = kavhost::hostConfig())
    config->Read("/PlugIns/kav_pi/CABundle", &bundle, wxEmptyString);
  if (!bundle.empty()) return std::string(bundle.utf8_str());
  const char *env = std::getenv("CURL_CA_BUNDLE");
  return env ? env : "";
}

size_t writeToFile(char *data, size_t size, size_t count, void *file) {
  return fwrite(data, size, count, static_cast<FILE *>(file));
}

int showProgress(void *line, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  if (total > 0)
    static_cast<kavprogress::ProgressLine *>(line)->count("download:", now, total, "bytes");
  return 0;
}

bool transfer(CURL *curl, const wxString &url, FILE *out, int timeoutSecs) {
  const std::string address(url.utf8_str());
  const std::string bundle = caBundle();
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // What was asked for over https is not handed over to plain http.
  const bool secure = url.Lower().StartsWith("https://");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!bundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.c_str());
  if (timeoutSecs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(timeoutSecs));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  kavprogress::ProgressLine progress(true);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, showProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
  CURLcode code = curl_easy_perform(curl);
  progress.clear();
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK)
    fprintf(stderr, "download: %s: %s\n", address.c_str(), curl_easy_strerror(code));
  else if (status >= 400)
    fprintf(stderr, "download: %s: HTTP %ld\n", address.c_str(), status);
  return code == CURLE_OK && status < 400;
}

}  // namespace

// The download goes to a fresh file beside the output, created exclusively
// (never through a link someone put at a name) and renamed over the output
// only when complete: a failed download leaves the output as it was.
_OCPN_DLStatus OCPN_downloadFile(const wxString &url, const wxString &outputFile, const wxString &,
                                 const wxString &, const wxBitmap &, wxWindow *, long,
                                 int timeout_secs) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return OCPN_DL_FAILED;
  const std::string output(outputFile.fn_str());
  std::string part = output + ".part-XXXXXX";
  const int fd = mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "download: %s: %s\n", output.c_str(), strerror(errno));
    return OCPN_DL_FAILED;
  }
  fchmod(fd, 0644);
  bool ok;
  {
    std::unique_ptr<FILE, FileCloser> out(fdopen(fd, "wb"));
    if (!out) {
      close(fd);
      unlink(part.c_str());
      return OCPN_DL_FAILED;
    }
    ok = transfer(curl.get(), url, out.get(), timeout_secs);
    if (ok && fflush(out.get()) != 0) {
      fprintf(stderr, "download: %s: %s\n", output.c_str(), strerror(errno));
      ok = false;
    }
    ok = fclose(out.release()) == 0 && ok;
  }
  ok = ok && rename(part.c_str(), output.c_str()) == 0;
  // A failed download leaves no file that looks like a result.
  if (!ok) {
    unlink(part.c_str());
    unlink(output.c_str());
  }
  return ok ? OCPN_DL_NO_ERROR : OCPN_DL_FAILED;
}
