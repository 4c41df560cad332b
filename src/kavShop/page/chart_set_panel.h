// One chart set in the shop page's list: a drawn panel with its thumbnail,
// name and status that selects the chart set when clicked. The window is
// named after the SKU and labelled with the product name, and its tool tip
// is the status it shows.
#pragma once

#include <wx/panel.h>

#include <functional>

#include "itemChart.h"

class shopPanel;

class chartSetPanel : public wxPanel {
 public:
  chartSetPanel(wxWindow *parent, shopPanel *page, const itemChartPtr &chart);

  const itemChartPtr &chartSet() const { return m_chart; }
  bool isSelected() const { return m_selected; }
  // Draws the panel selected ("UIBCK", taller) or not ("DILG0").
  void setSelected(bool selected);

 private:
  void OnPaint(wxPaintEvent &event);
  void OnLeftDown(wxMouseEvent &event);
  void showStatus(const wxString &status);
  void drawSelected(wxDC &dc, const wxFont &baseFont, const wxString &status);
  void drawUnselected(wxDC &dc, const wxFont &baseFont, const wxString &status);

  itemChartPtr m_chart;
  shopPanel *m_page;
  bool m_selected = false;
  wxColour m_panelColour;
  int m_unselectedHeight;
};

// The point size for an unselected panel's name: from twice the base size
// down by a fifth while the name needs three lines or more, with the floor
// and cap of the page's font rules. lineCount gives the lines at a size.
double fitNameFontSize(double basePoints, const std::function<size_t(double)> &lineCount);
