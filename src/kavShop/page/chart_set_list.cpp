/*
 * Shows the chart sets in a virtual list box whose selected row is taller than the others. A click
 * changes the selection through selectRow, while a key press has already moved it when
 * onKeySelection runs; both then remeasure the rows and call m_selected. setChartSets replaces the
 * rows without that call, so its caller must update whatever depends on the selection.
 */
#include "chart_set_list.h"

#include <wx/dcmemory.h>

#include "chart_set_row.h"
#include "ocpn_plugin.h"

namespace {

wxFont dialogFont(const wxWindow *window) {
  if (wxFont *font = GetOCPNScaledFont_PlugIn("Dialog")) return *font;
  return window->GetFont();
}

}  // namespace

chartSetList::chartSetList(wxWindow *parent, std::function<void(int)> selected,
                           std::function<void(const itemChartPtr &)> shown)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED,
                 "chartList"),
      m_selected(std::move(selected)),
      m_shown(std::move(shown)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_LEFT_DOWN, &chartSetList::onLeftDown, this);
  Bind(wxEVT_MOTION, &chartSetList::onMotion, this);
  Bind(wxEVT_LISTBOX, &chartSetList::onKeySelection, this);
}

void chartSetList::setChartSets(const std::vector<itemChartPtr> &sets, const wxString &keepSKU) {
  m_sets = sets;
  int keep = wxNOT_FOUND;
  // An empty SKU keeps nothing, and of equal SKUs the first row wins.
  for (size_t row = 0; row < m_sets.size() && !keepSKU.empty() && keep == wxNOT_FOUND; ++row)
    if (m_sets[row]->productSKU == keepSKU) keep = static_cast<int>(row);
  // Cleared before the count changes, so that no height is measured against an old index. The base
  // class's method is named because this class's own SetSelection would call m_selected.
  wxVListBox::SetSelection(wxNOT_FOUND);
  SetItemCount(m_sets.size());
  wxVListBox::SetSelection(keep);
  rowHeightsChanged();
}

void chartSetList::selectRow(int row) {
  // A row past the end deselects, as -1 does.
  if (row >= static_cast<int>(m_sets.size())) row = wxNOT_FOUND;
  if (row == selectedRow()) return;
  wxVListBox::SetSelection(row);
  rowHeightsChanged();
  // Scrolls only after the new heights are in force, since they decide where the row lies.
  if (row != wxNOT_FOUND) ScrollToRow(static_cast<size_t>(row));
  m_selected(row);
}

void chartSetList::rowHeightsChanged() {
  // The selected row is taller: every position below it moves.
  SetRowCount(m_sets.size());
  RefreshAll();
}

void chartSetList::refreshChartSet(const itemChartPtr &chart) {
  // Compares the shared object, not the SKU. Rows out of view need nothing: they are drawn afresh
  // when scrolled in.
  for (size_t row = GetVisibleRowsBegin(); row < GetVisibleRowsEnd() && row < m_sets.size(); ++row)
    if (m_sets[row] == chart) RefreshRow(row);
}

wxString chartSetList::GetString(unsigned int n) const {
  if (n >= m_sets.size()) return wxEmptyString;
  itemChart &chart = *m_sets[n];
  return chart.productSKU + "\t" + chart.productName + "\t" + chart.getStatusString();
}

wxCoord chartSetList::OnMeasureItem(size_t n) const {
  const bool selected = static_cast<int>(n) == selectedRow();
  return (selected ? kSelectedRows : kUnselectedRows) * GetCharHeight();
}

wxCoord chartSetList::EstimateTotalHeight() const {
  const wxCoord rows = static_cast<wxCoord>(m_sets.size());
  if (rows == 0) return 0;
  // Exact without measuring each row: ten rows with one selected make 10 * 5 + 4 = 54 text
  // heights.
  const wxCoord extra = selectedRow() == wxNOT_FOUND ? 0 : kSelectedRows - kUnselectedRows;
  return (rows * kUnselectedRows + extra) * GetCharHeight();
}

void chartSetList::OnDrawBackground(wxDC &, const wxRect &, size_t) const {}

// Drawn at its own origin into a bitmap of the row's size, as a window of
// its own would be, then put in place.
void chartSetList::OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const {
  if (n >= m_sets.size() || rect.width <= 0 || rect.height <= 0) return;
  const itemChartPtr &chart = m_sets[n];
  // Runs in the middle of painting and must not replace m_sets, which `chart` refers into.
  m_shown(chart);
  wxBitmap row(rect.GetSize());
  wxMemoryDC memory(row);
  drawChartSetRow(memory, rect.GetSize(), *chart, IsSelected(n), dialogFont(this),
                  GetBackgroundColour(), GetCharHeight());
  // A bitmap must leave its memory DC before another DC draws it.
  memory.SelectObject(wxNullBitmap);
  dc.DrawBitmap(row, rect.GetTopLeft());
}

// The event is not skipped, so the base class does not handle the click as well and select the row
// again after a deselection. A click below the last row changes nothing.
void chartSetList::onLeftDown(wxMouseEvent &event) {
  SetFocus();
  const int row = VirtualHitTest(event.GetPosition().y);
  if (row == wxNOT_FOUND) return;
  selectRow(row == selectedRow() ? wxNOT_FOUND : row);
}

void chartSetList::onMotion(wxMouseEvent &event) {
  const int row = VirtualHitTest(event.GetPosition().y);
  const wxString status =
      row == wxNOT_FOUND ? wxString() : m_sets[static_cast<size_t>(row)]->getStatusString();
  // Set only on a change, as motion events arrive in a stream.
  if (GetToolTipText() != status) SetToolTip(status);
  event.Skip();
}

// The keys move the selection inside the list's own handler.
void chartSetList::onKeySelection(wxCommandEvent &) {
  rowHeightsChanged();
  m_selected(selectedRow());
}
