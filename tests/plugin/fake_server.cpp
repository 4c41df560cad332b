/*
 * Serves a pipe from one accepting thread, which hands each connection to a thread of its own.
 * Those threads log each request and look up a reply by its first byte; the mutex guards the log
 * and the reply table, which the test uses at the same time. Register an answer before its command
 * is sent, as a command without one is logged and left unanswered.
 */
#include "fake_server.h"

#include "pipe_client.h"

std::string bytesOf(const void *data, std::size_t n) {
  return std::string(static_cast<const char *>(data), n);
}

FakeServer::FakeServer(const std::string &pipeName) : m_name(pipeName) {
  int err = 0;
  m_listening = m_server.createInstance(pipeName, &err);
  if (m_listening) m_thread = std::thread([this] { serve(); });
}

FakeServer::~FakeServer() {
  // The flag must be set before the wake-up client connects, or serve would wait again. The
  // serving thread is joined before m_connections is walked, because it appends to that list
  // without a lock.
  m_stop = true;
  if (m_thread.joinable()) {
    // One last client wakes the serving thread from its wait.
    kav::pipe::PipeClient wake;
    int err = 0;
    wake.open(m_name, 1000, &err);
    m_thread.join();
  }
  m_server.close();
  for (std::thread &t : m_connections) t.join();
}

void FakeServer::answer(unsigned char command, Reply reply) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies[command] = std::move(reply);
}

std::vector<std::string> FakeServer::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

std::vector<std::size_t> FakeServer::requestSizes() const {
  std::vector<std::size_t> sizes;
  for (const std::string &r : requests()) sizes.push_back(r.size());
  return sizes;
}

void FakeServer::serve() {
  while (!m_stop) {
    kav::pipe::PipeConnection conn;
    int err = 0;
    if (!m_server.waitForClient(&conn, &err) || m_stop) return;
    m_connections.emplace_back(
        [this](kav::pipe::PipeConnection c) { handle(c); }, std::move(conn));
  }
}

void FakeServer::handle(kav::pipe::PipeConnection &conn) {
  char buffer[1024];
  for (;;) {
    int err = 0;
    long n = conn.readMessage(buffer, sizeof buffer, &err);
    if (n <= 0) return;
    Reply reply;
    bool known;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.emplace_back(buffer, std::size_t(n));
      auto it = m_replies.find(static_cast<unsigned char>(buffer[0]));
      known = it != m_replies.end();
      // The reply is copied under the lock and written after it is released, so a slow client
      // holds up nobody else.
      if (known) reply = it->second;
    }
    if (!known) continue;
    for (const std::string &message : reply.messages) conn.write(message.data(), message.size(), &err);
    if (reply.closeAfter) return;
  }
}
