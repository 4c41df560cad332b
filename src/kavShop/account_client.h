// The vendor's account service: log in, read the account's chart sets and
// merge them into g_ChartArray.
#pragma once

#include <wx/string.h>

#include <string>

#include "itemChart.h"

// Posts the login to the account service and merges the reply. 0 on
// success, else the HTTP status (not 200) or the service's status code;
// kNoReplyStatus when no complete reply arrived.
int getChartList(bool showErrors);
// Merges a reply body; the last "status-code", empty without one, "50"
// when the body has no root element.
wxString parseAccountResponse(const std::string &body);
// Decodes a chart set's productData and sets chartSetCode, baseURL, indexURL.
void parseProductData(itemChart &chart);
// Turns a status-code text into a result, with a message box on error when
// showErrors is set.
int reportServiceStatus(const wxString &statusCode, bool showErrors);

// The account request's result when the transfer failed before a complete
// reply arrived: the service's "internet communications error" code.
constexpr int kNoReplyStatus = 53;

// The request body with each value form-encoded.
std::string buildLoginBody(const wxString &user, const wxString &password, const wxString &apiKey);
