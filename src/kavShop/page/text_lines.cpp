/*
 * Grows a line word by word, measuring each candidate with its trailing blank, and starts a new
 * line when the width is exceeded.
 */
#include "text_lines.h"

#include <wx/tokenzr.h>

wxArrayString breakTextToLines(const wxString &text, wxDC &dc, int width) {
  wxArrayString lines;
  wxString line;
  wxStringTokenizer words(text, " ", wxTOKEN_STRTOK);
  while (words.HasMoreTokens()) {
    const wxString word = words.GetNextToken() + " ";
    const wxString candidate = line + word;
    // Without the emptiness test, an overwide first word would add an empty line.
    if (!line.empty() && dc.GetTextExtent(candidate).GetWidth() > width) {
      lines.Add(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) lines.Add(line);
  return lines;
}
