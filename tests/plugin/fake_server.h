// A scripted stand-in for kavserverd on the real pipe: it records every
// request it reads and answers each command with the bytes it was given.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pipe_server.h"

class FakeServer {
 public:
  // A reply: the messages written, one write call each; with closeAfter the
  // connection is dropped after them.
  struct Reply {
    std::vector<std::string> messages;
    bool closeAfter = false;
  };

  explicit FakeServer(const std::string &pipeName);
  ~FakeServer();

  void answer(unsigned char command, Reply reply);
  bool listening() const { return m_listening; }
  // The sizes of all requests read so far, and their command bytes.
  std::vector<std::size_t> requestSizes() const;
  std::vector<std::string> requests() const;

 private:
  void serve();
  void handle(kav::pipe::PipeConnection &conn);

  std::string m_name;
  kav::pipe::PipeServer m_server;
  std::map<unsigned char, Reply> m_replies;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::vector<std::thread> m_connections;
  std::atomic<bool> m_stop{false};
  bool m_listening = false;
  std::thread m_thread;
};

// Reply bytes for a header request: the record, the slots and the table.
std::string bytesOf(const void *data, std::size_t n);
