// The plug-in's end of the pipe to kavserverd: one object per use of the
// server. A chart's object asks for its header and keeps the records for the
// chart's lifetime; the supervisor's objects test the server or stop it.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "pipe_client.h"
#include "wire_records.h"

// The longest one read call of the living supervisor's links waits for the
// server, in ms, from the setting "ServerReadLimitMs"; 0 or less keeps ten
// seconds, as do links without a living supervisor.
void setLinkReadLimitMs(int ms);

class xtr1_inStream {
 public:
  xtr1_inStream();
  // Connects and loads the header records of the chart at this path; a
  // relative path is sent made absolute in the host's working folder.
  explicit xtr1_inStream(const wxString &chartPath);
  ~xtr1_inStream();
  xtr1_inStream(const xtr1_inStream &) = delete;
  xtr1_inStream &operator=(const xtr1_inStream &) = delete;

  bool Open();
  bool sendCommand(std::uint8_t command);
  xtr1_inStream &readExact(void *buffer, std::size_t n);
  bool Load();
  bool isAvailable();
  // With a process id, only the server of that process is told to exit.
  void Shutdown(long serverPid = 0);

  const kav::HeaderRecord *getHeader() const { return m_header.get(); }
  const kav::PaletteSlot *getPalette() const { return m_palette.get(); }
  const kav::RefSlot *getRefLines() const { return m_refs.get(); }
  const kav::PlySlot *getPlyLines() const { return m_plys.get(); }
  // Entry k of the row-offset table, 0 <= k <= height; 0 outside it.
  std::uint32_t getRowOffset(int k) const;
  bool isOK() const { return m_ok; }
  const char *errorText() const { return m_error; }

  // The longest the next Open waits for a free instance, and each read for
  // the server, in ms; 0 keeps the usual waits.
  void setWaitLimitMs(int ms) { m_waitLimitMs = ms; }
  // The last Open found a server listening on the name: it connected, or
  // every instance stayed busy.
  bool serverListening() const { return m_listening; }

 private:
  bool writeRequest(std::uint8_t command, bool pathFallback);
  void setError(const char *text);
  template <typename Slot>
  bool readSlots(std::uint32_t count, std::unique_ptr<Slot[]> &slots, const char *error);

  wxString m_path;
  kav::pipe::PipeClient m_pipe;
  bool m_ok = false;
  bool m_listening = false;
  bool m_timedOut = false;  // the last read failed by waiting too long
  int m_waitLimitMs = 0;
  char m_error[100] = {};
  std::unique_ptr<kav::HeaderRecord> m_header;
  std::unique_ptr<kav::PaletteSlot[]> m_palette;
  std::unique_ptr<kav::RefSlot[]> m_refs;
  std::unique_ptr<kav::PlySlot[]> m_plys;
  std::unique_ptr<std::uint32_t[]> m_offsets;
  std::size_t m_offsetCount = 0;
};
