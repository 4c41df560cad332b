/*
 * Keeps one slot per chart and opens its chart on demand. chart() stamps the slot from a rising
 * clock; a caller takes mark() before a frame and passes it to trim() afterwards, which closes the
 * lowest stamps first. Opening closes nothing, so the open count can pass the limit until trim()
 * runs.
 */
#include "chart_pool.h"

#include <utility>

#include <wx/log.h>

namespace kavhost {

ChartPool::ChartPool(Opener opener, size_t limit) : m_opener(std::move(opener)), m_limit(limit) {}

ChartPool::~ChartPool() = default;

size_t ChartPool::add(ChartFacts facts, std::unique_ptr<PlugInChartBase> chart) {
  const size_t index = m_slots.size();
  m_index.insert(index, facts.extent);
  m_slots.push_back(Slot{std::move(facts), nullptr});
  // At the limit the chart handed in is destroyed on return and its slot starts closed.
  if (chart && m_open < m_limit) {
    m_slots.back().chart = std::move(chart);
    ++m_open;
  }
  return index;
}

PlugInChartBase *ChartPool::chart(size_t chart) {
  Slot &slot = m_slots[chart];
  if (slot.failed) return nullptr;
  if (!slot.chart) {
    std::string problem;
    slot.chart = m_opener(slot.facts.path, problem);
    if (!slot.chart) {
      slot.failed = true;
      m_failures.push_back(slot.facts.path + ": " + problem);
      return nullptr;
    }
    slot.scheme = -1;
    ++m_reopened;
    ++m_open;
  }
  slot.drawn = ++m_clock;
  return slot.chart.get();
}

void ChartPool::trim(unsigned long since) {
  while (m_open > m_limit) {
    // An index of size() means no candidate found yet.
    size_t oldest = m_slots.size();
    for (size_t k = 0; k < m_slots.size(); ++k)
      if (m_slots[k].chart && m_slots[k].drawn <= since &&
          (oldest == m_slots.size() || m_slots[k].drawn < m_slots[oldest].drawn))
        oldest = k;
    // The open charts left were all drawn after the mark, so the pool stays over its limit.
    if (oldest == m_slots.size()) return;
    close(oldest);
  }
}

void ChartPool::close(size_t chart) {
  // Listeners run before the reset, while the chart object still exists.
  for (const auto &listener : m_listeners) listener.second(chart);
  m_slots[chart].chart.reset();
  --m_open;
  wxLogMessage("chart pool: closed %s", wxString::FromUTF8(m_slots[chart].facts.path));
}

int ChartPool::listen(CloseListener listener) {
  m_listeners[m_nextListener] = std::move(listener);
  return m_nextListener++;
}

}  // namespace kavhost
