#include "account_client.h"

#include <tinyxml2.h>
#include <wx/base64.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>

#include "kav_catalogue.h"
#include "ocpn_plugin.h"
#include "safe_names.h"
#include "shop_config.h"
#include "shop_model.h"
#include "shop_settings.h"
#include "url_encoding.h"
#include "wxCurlHTTPNoZIP.h"

namespace {

constexpr char kAppId[] = "30000";

// Must keep the same fields as buildLoginBody, since it stands in for that body in the log. A
// three-character password is logged as XXX.
std::string maskedLoginBody(const wxString &user, const wxString &password,
                            const wxString &apiKey) {
  return "email=" + formEncode(user) + "&password=" + std::string(password.length(), 'X') +
         "&api_key=" + std::string(apiKey.length(), 'X') + "&app_id=" + kAppId;
}

// The log keeps the start of a reply: enough to see what the service said,
// never the whole of a reply that may be tens of megabytes.
constexpr size_t kLoggedReplyBytes = 4096;

wxString loggedReply(const std::string &body) {
  // UTF-8 continuation bytes have 10 as their top bits. If a two-byte character occupies bytes
  // 4095 and 4096, the byte at 4096 is a continuation and the cut moves back to 4095. FromUTF8
  // gives an empty string for malformed input, so a split character would lose the whole text.
  size_t end = std::min(body.size(), kLoggedReplyBytes);
  // Cut before a character, not inside one.
  while (end < body.size() && end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80)
    --end;
  wxString text = wxString::FromUTF8(body.data(), end);
  if (end < body.size()) text += wxString::Format("... (%zu bytes in all)", body.size());
  return text;
}

// A parsed document costs about a hundred bytes per element; the reply's
// size cap alone would let a reply of empty elements take a gigabyte. Real
// accounts hold a few products with a handful of elements each.
constexpr size_t kMaxReplyMarkup = 200000;
// The product data is a small document; a larger text is not one.
constexpr size_t kMaxProductDataBytes = 64 * 1024;

// Real names, codes and addresses are a few dozen characters. A longer
// value would be carried by every later session through the configuration:
// it is cut here, before a character, never inside one.
constexpr size_t kMaxAttributeBytes = 1024;
// Far more chart sets than any account holds; beyond it the rest is left out.
constexpr size_t kMaxProducts = 10000;

// The attribute's value, cut to kMaxAttributeBytes with a log line naming
// the attribute and `owner`, the element it belongs to.
wxString attributeText(const tinyxml2::XMLElement *element, const char *name,
                       const wxString &owner = wxString()) {
  const char *value = element->Attribute(name);
  if (!value) return wxString();
  const size_t length = strlen(value);
  if (length <= kMaxAttributeBytes) return wxString::FromUTF8(value, length);
  size_t end = kMaxAttributeBytes;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  wxLogMessage("kav_pi: %s of '%s' (%zu bytes) cut to %zu bytes", name, owner, length, end);
  return wxString::FromUTF8(value, end);
}

void mergeProduct(const tinyxml2::XMLElement *product) {
  const char *rawSku = product->Attribute("product_sku");
  if (rawSku && strlen(rawSku) > kMaxAttributeBytes) {
    // A cut SKU would name another product.
    wxLogMessage("kav_pi: refused product SKU of %zu bytes", strlen(rawSku));
    return;
  }
  const wxString sku = attributeText(product, "product_sku");
  if (!acceptNameComponent(sku, "product SKU")) return;
  const int found = findChartBySKU(sku);
  itemChartPtr chart;
  if (found < 0) {
    chart = std::make_shared<itemChart>(sku);
    g_ChartArray().push_back(chart);
  } else {
    chart = g_ChartArray()[found];
  }
  chart->productName = attributeText(product, "product_name", sku);
  chart->purchaseURL = attributeText(product, "purchase_url", sku);
  chart->productType = attributeText(product, "product_type", sku);
  const char *text = product->GetText();
  const size_t length = text ? strlen(text) : 0;
  if (length > kMaxProductDataBytes)
    wxLogMessage("kav_pi: product data of '%s' (%zu bytes) is too large; ignored", sku, length);
  chart->productData = text && length <= kMaxProductDataBytes ? wxString::FromUTF8(text, length)
                                                              : wxString();
  parseProductData(*chart);
}

wxString serviceErrorDetail(long code) {
  if (code >= 53 && code <= 57)
    return kavTr("internet communications error.") + "\n" +
           kavTr("Check your internet configuration.");
  if (code == 400) return kavTr("Invalid parameters.");
  if (code == 403) return kavTr("Invalid email name or password.");
  if (code >= 300 && code < 400)
    return kavTr("The server sent the login on to another address; it was not sent there.");
  return kavTr("Check your configuration and try again.");
}

}  // namespace

// Encoding keeps an "&" or "=" inside a password from starting a new form field.
std::string buildLoginBody(const wxString &user, const wxString &password, const wxString &apiKey) {
  return "email=" + formEncode(user) + "&password=" + formEncode(password) +
         "&api_key=" + formEncode(apiKey) + "&app_id=" + kAppId;
}

int getChartList(bool showErrors) {
  const ShopSettings settings = readShopSettings();
  const std::string body = buildLoginBody(g_loginUser(), g_loginPass(), settings.apiKey);
  wxLogMessage("%s",
               "getChartList Login Parms: " +
                   wxString::FromUTF8(maskedLoginBody(g_loginUser(), g_loginPass(), settings.apiKey)));

  wxCurlHTTPNoZIP http;
  http.SetTimeout(settings.serviceTimeoutSeconds);
  http.SetCABundle(settings.caBundle);
  // The password goes only to https addresses, redirects included.
  http.SetHttpsOnly(true);
  const bool transferOk = http.Post(body.data(), body.size(), settings.accountServiceURL);
  const long status = http.GetResponseCode();
  wxLogMessage("%s", "Response: \n" + loggedReply(http.GetResponseBody()));

  if (!http.RedirectRefused().empty()) {
    wxLogMessage("kav_pi: the account service redirected the login to '%s', another host; "
                 "the login was not sent there",
                 http.RedirectRefused());
    return reportServiceStatus(wxString::Format("%ld", status), showErrors);
  }
  if (!transferOk) {
    wxLogMessage("%s", "getChartList transfer failed: " + http.GetErrorString());
    // Without a complete reply the status alone cannot tell success.
    if (status == 0 || status == 200)
      return reportServiceStatus(wxString::Format("%d", kNoReplyStatus), showErrors);
  }
  if (status == 200)
    return reportServiceStatus(parseAccountResponse(http.GetResponseBody()), showErrors);
  return static_cast<int>(status);
}

wxString parseAccountResponse(const std::string &body) {
  if (static_cast<size_t>(std::count(body.begin(), body.end(), '<')) > kMaxReplyMarkup) {
    wxLogMessage("kav_pi: account reply holds more than %zu elements; refused", kMaxReplyMarkup);
    return "50";
  }
  tinyxml2::XMLDocument doc;
  doc.Parse(body.data(), body.size());
  const tinyxml2::XMLElement *root = doc.RootElement();
  if (!root) return "50";

  wxString statusCode;
  size_t products = 0;
  for (const tinyxml2::XMLElement *child = root->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const std::string name = child->Name();
    if (name == "status") {
      statusCode = attributeText(child, "status-code");
    } else if (name == "account") {
      for (const tinyxml2::XMLElement *product = child->FirstChildElement("product"); product;
           product = product->NextSiblingElement("product")) {
        if (++products > kMaxProducts) {
          wxLogMessage("kav_pi: the account lists more than %zu products; the rest are left out",
                       kMaxProducts);
          break;
        }
        mergeProduct(product);
      }
    }
  }
  purgeDuplicateCharts();
  return statusCode;
}

void parseProductData(itemChart &chart) {
  if (chart.productData.empty()) return;
  for (const char *blank : {" ", "\t", "\r", "\n"}) chart.productData.Replace(blank, "");

  size_t errorPos = 0;
  const wxMemoryBuffer decoded =
      wxBase64Decode(chart.productData, wxBase64DecodeMode_Strict, &errorPos);
  if (decoded.IsEmpty()) return;

  tinyxml2::XMLDocument doc;
  doc.Parse(static_cast<const char *>(decoded.GetData()), decoded.GetDataLen());
  const tinyxml2::XMLElement *root = doc.RootElement();
  if (!root) return;

  wxString code, basedir, index;
  for (const tinyxml2::XMLElement *maplib = root->FirstChildElement("maplib"); maplib;
       maplib = maplib->NextSiblingElement("maplib")) {
    code = attributeText(maplib, "code", chart.productSKU);
    basedir = attributeText(maplib, "basedir", chart.productSKU);
    index = attributeText(maplib, "index", chart.productSKU);
  }
  if (index.empty() || basedir.empty()) return;
  if (!acceptNameComponent(code, "chart set code")) return;
  if (!basedir.EndsWith("/")) basedir += "/";
  chart.baseURL = basedir;
  chart.chartSetCode = code;
  chart.indexURL = index;
}

int reportServiceStatus(const wxString &statusCode, bool showErrors) {
  long code = 0;
  if (!statusCode.ToLong(&code) || code == 200) return 0;
  if (showErrors) {
    const wxString text = kavTr("Quorel server error: ") + wxString::Format("{%ld}\n\n", code) +
                          serviceErrorDetail(code);
    OCPNMessageBox_PlugIn(nullptr, text, kavTr("kav_pi Message"), wxOK);
  }
  return static_cast<int>(code);
}
