// Values from the vendor and the user put into URLs: form fields of the
// account request and path segments of the addresses built from service data.
#pragma once

#include <wx/string.h>

#include <string>

// application/x-www-form-urlencoded: unreserved characters stay, a blank
// becomes "+", every other UTF-8 byte is percent-encoded.
std::string formEncode(const wxString &value);

// How a "%" in a path segment is read.
enum class PercentSigns {
  Literal,         // the text is a name: "%" is a character like any other
  AlreadyEncoded,  // the text may hold escapes: "%" and two hex digits stays
};

// One path segment: characters a segment may hold stay, every other UTF-8
// byte (blanks, "/", "?", "#", letters beyond ASCII) is percent-encoded.
wxString encodePathSegment(const wxString &segment, PercentSigns percent);
