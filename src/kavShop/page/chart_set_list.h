// The shop page's list of chart sets: a virtual list that draws only the
// rows it shows, each in the page's look (chart_set_row.h), so an account
// of thousands of sets costs no window per set. A click selects a row, a
// click on the selected row deselects it, the arrow, page, Home and End
// keys move the selection; the tool tip is the status of the row under the
// pointer. As an item container it reads each row as "SKU\tname\tstatus",
// for scripts that drive the page.
#pragma once

#include <wx/ctrlsub.h>
#include <wx/vlbox.h>

#include <functional>
#include <vector>

#include "itemChart.h"

class chartSetList : public wxVListBox, public wxItemContainerImmutable {
 public:
  // `selected` hears every change of the selection (the row, or -1);
  // `shown` each chart set as its row is drawn.
  chartSetList(wxWindow *parent, std::function<void(int)> selected,
               std::function<void(const itemChartPtr &)> shown);

  // The rows, in order; the selection moves to the row of `keepSKU`, if any.
  void setChartSets(const std::vector<itemChartPtr> &sets, const wxString &keepSKU);
  const itemChartPtr &chartSet(size_t row) const { return m_sets[row]; }
  size_t rows() const { return m_sets.size(); }
  // The selected row, or -1; selecting redraws the rows at their heights.
  int selectedRow() const { return wxVListBox::GetSelection(); }
  void selectRow(int row);
  // Redraws the row that shows this chart set, if any.
  void refreshChartSet(const itemChartPtr &chart);

  // wxItemContainerImmutable
  unsigned int GetCount() const override { return static_cast<unsigned int>(m_sets.size()); }
  wxString GetString(unsigned int n) const override;
  void SetString(unsigned int, const wxString &) override {}
  int GetSelection() const override { return selectedRow(); }
  void SetSelection(int n) override { selectRow(n); }

 protected:
  void OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const override;
  void OnDrawBackground(wxDC &dc, const wxRect &rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  wxCoord EstimateTotalHeight() const override;

 private:
  void onLeftDown(wxMouseEvent &event);
  void onMotion(wxMouseEvent &event);
  void onKeySelection(wxCommandEvent &event);
  void rowHeightsChanged();

  std::vector<itemChartPtr> m_sets;
  std::function<void(int)> m_selected;
  std::function<void(const itemChartPtr &)> m_shown;
};
