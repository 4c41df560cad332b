/*
 * Keeps one process-wide pointer to the living state, set by the constructor and cleared by the
 * destructor, and guards a text with a mutex.
 */
#include "supervisor_state.h"

namespace {

std::atomic<SupervisorState *> s_supervisor{nullptr};

}  // namespace

std::string GuardedText::get() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_text;
}

void GuardedText::set(const std::string &text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_text = text;
}

SupervisorState::SupervisorState(const wxString &path, const wxString &dir)
    : serverPath(path), dataDir(dir) {
  s_supervisor = this;
}

SupervisorState::~SupervisorState() {
  SupervisorState *self = this;
  // Clears the pointer only while it still names this object, so a state made later stays
  // reachable.
  s_supervisor.compare_exchange_strong(self, nullptr);
}

SupervisorState *livingSupervisor() { return s_supervisor; }

SupervisorState &supervisorState() { return *s_supervisor; }
