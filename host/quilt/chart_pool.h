// The charts of a chart set and which of them are open. Every chart is known
// by its facts; only the charts drawn lately are open, at most `limit` of
// them beyond those of the frame being drawn, the least recently drawn
// closed first. A closed chart opens again when it is next drawn.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart_facts.h"
#include "extent_index.h"
#include "ocpn_plugin.h"

namespace kavhost {

class ChartPool {
 public:
  // Opens a chart fully; null with the reason when it does not open.
  using Opener =
      std::function<std::unique_ptr<PlugInChartBase>(const std::string &path, std::string &problem)>;
  using CloseListener = std::function<void(size_t chart)>;

  ChartPool(Opener opener, size_t limit);
  ~ChartPool();
  ChartPool(const ChartPool &) = delete;
  ChartPool &operator=(const ChartPool &) = delete;

  // A chart known by its facts, and the open chart they were read from,
  // which stays open while the bound allows. Returns the chart's index.
  size_t add(ChartFacts facts, std::unique_ptr<PlugInChartBase> chart);
  size_t size() const { return m_slots.size(); }
  const ChartFacts &facts(size_t chart) const { return m_slots[chart].facts; }
  size_t limit() const { return m_limit; }
  size_t openCount() const { return m_open; }
  // How many times a closed chart has been opened again.
  unsigned long reopened() const { return m_reopened; }
  bool isOpen(size_t chart) const { return bool(m_slots[chart].chart); }
  // The chart, opened if it is closed, counted as drawn now. Null when it
  // no longer opens: it then stays out, with "PATH: reason" in failures().
  PlugInChartBase *chart(size_t chart);
  // The colour scheme last given to the open chart; -1 after it opens.
  int &scheme(size_t chart) { return m_slots[chart].scheme; }
  // A mark before a frame: trim(mark) keeps every chart drawn since.
  unsigned long mark() const { return m_clock; }
  // Closes the least recently drawn charts beyond the bound, none of those
  // drawn since `since`.
  void trim(unsigned long since);
  // The charts whose extent meets the box, in ascending order.
  std::vector<size_t> meeting(const GeoBox &box) const { return m_index.meeting(box); }
  const std::vector<std::string> &failures() const { return m_failures; }
  void addFailure(const std::string &failure) { m_failures.push_back(failure); }

  // Each listener hears of a chart just before it closes.
  int listen(CloseListener listener);
  void unlisten(int id) { m_listeners.erase(id); }

 private:
  struct Slot {
    ChartFacts facts;
    std::unique_ptr<PlugInChartBase> chart;
    unsigned long drawn = 0;  // the clock when it was last drawn
    int scheme = -1;
    bool failed = false;
  };
  void close(size_t chart);

  Opener m_opener;
  size_t m_limit;
  std::vector<Slot> m_slots;
  ExtentIndex m_index;
  unsigned long m_clock = 1;
  unsigned long m_reopened = 0;
  size_t m_open = 0;
  std::vector<std::string> m_failures;
  std::map<int, CloseListener> m_listeners;
  int m_nextListener = 0;
};

}  // namespace kavhost
