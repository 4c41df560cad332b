// The plug-in's HTTP client: the kit's client asking for an uncompressed reply.
#pragma once

#include "wx_curl_http.h"

class wxCurlHTTPNoZIP : public wxCurlHTTP {
 protected:
  void SetCurlHandleToDefaults(CURL *handle) override {
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "identity");
  }
};
