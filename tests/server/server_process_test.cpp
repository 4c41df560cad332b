// kavserverd as a process, spoken to over its pipe.
#include "chart_file.h"
#include "server_process.h"
#include "temp_runtime_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

using namespace kav;
using kav::pipe::PipeClient;
using kav::test::HeaderReply;
using kav::test::ServerProcess;

namespace {

// Starts real kavserverd processes and judges them from outside: by replies on the pipe, exit code
// or signal, traced output, and the socket files they leave or remove. A test starts a server,
// connects with retries until the pipe exists, then sends requests and reads the answers. A second
// fixture keeps one server and one connected client ready for chart header requests. Replies carry
// no marks of their own here, so each must be read in full before the next, or leftover bytes
// would pass for the start of the following one.
class ServerProcessTest : public ::testing::Test {
 protected:
  bool socketDirExists() const { return std::filesystem::exists(m_runtime.socketDir()); }
  static bool send(PipeClient &client, int command, const std::string &path = {}) {
    std::vector<char> req = test::makeRequest(command, path);
    int err = 0;
    // True means only that the message was handed over. Whether the server answers it shows in a
    // later read.
    return client.writeMessage(req.data(), req.size(), &err);
  }
  static std::string readText(PipeClient &client, std::size_t n) {
    std::string s(n, '\0');
    // A stream that ends early gives an empty string, so a partial answer cannot match. n has to
    // be the exact length of the expected text.
    return test::readExact(client, s.data(), n) ? s : std::string();
  }
  // The traced output without the main thread's lines: it goes back to
  // waiting for the next client while a connection is served, so its two
  // lines may fall anywhere among the connection's.
  static std::string connectionLines(const ServerProcess &server, const std::string &pipeName) {
    std::string lines = server.out();
    const std::string pipePath = std::string(kPipePrefix) + pipeName;
    // The leading newline is taken out with the text, which joins the lines around it again:
    // "o18\n\nq1 P\no20: \n" becomes "o18\no20: \n" for a pipe path P.
    for (const std::string &waiting :
         {"\nPipe Server: Main thread awaiting client connection on " + pipePath + "\n",
          "\nq1 " + pipePath + "\n"})
      for (size_t at; (at = lines.find(waiting)) != std::string::npos;)
        lines.erase(at, waiting.size());
    return lines;
  }
  // True when the server has closed the connection (the next read ends).
  static bool closedByServer(PipeClient &client) {
    char c;
    int err = 0;
    // Both an orderly end and a read error count as closed. An unread reply byte would count as
    // open, so earlier answers must have been read first.
    return client.read(&c, 1, &err) <= 0;
  }

  // A test's local servers are destroyed before these members, so the processes are gone before
  // the directories' objects are.
  test::TempRuntimeDir m_runtime;
  test::ChartDir m_charts;
};

TEST_F(ServerProcessTest, VersionOptionPrintsAndCreatesNothing) {
  ServerProcess server({"-a"}, m_charts.path());
  EXPECT_EQ(server.waitExit(), 0);
  EXPECT_EQ(server.out(), "kavserverd Version 0.10\n\n");
  // No socket directory means that the option was handled before any pipe was set up.
  EXPECT_FALSE(socketDirExists());
}

TEST_F(ServerProcessTest, BadPipeNamesAndDescriptorsAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"-p"},
      {"-p", ""},
      {"-p", "a/b"},
      {"-p", ".."},
      {"-p", std::string(91, 'x')},
      {"-p", "w", "-w"},
      {"-p", "w", "-w", "three"},
      {"-p", "w", "-w", "-3"},
      {"-p", "w", "-d", "-w", "99"}};  // not open in the server
  for (const auto &args : cases) {
    SCOPED_TRACE(args.size() > 1 ? args.back() : "(no name)");
    ServerProcess server(args, m_charts.path());
    // An exit status keeps only the low 8 bits, so a server that ends with -1 is seen here as 255.
    EXPECT_EQ(server.waitExit(), 255);
    // One line of why, then the usage.
    const std::string err = server.err();
    EXPECT_EQ(err.rfind("kavserverd: ", 0), 0u) << err;
    // The usage has to begin at the very first newline, which leaves exactly one line of
    // explanation before it.
    EXPECT_EQ(err.find("\nusage: kavserverd [-a | -d | -p NAME [-d] [-w FD]]\n"), err.find('\n'))
        << err;
    EXPECT_FALSE(socketDirExists());
  }
}

// Started with "-w FD", the server ends by itself, removing its socket file,
// once the write end of that pipe is closed: its starter is gone.
TEST_F(ServerProcessTest, AServerWithALifelineEndsWithItsStarter) {
  for (const bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "-d -w" : "-w");
    int ends[2];
    // Both ends start as close-on-exec and only the read end is opened up again. If the server
    // inherited the write end, it would keep its own lifeline open and never see it close.
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFD, 0), 0);  // the read end goes to the server
    std::vector<std::string> args = {"-p", "life", "-w", std::to_string(ends[0])};
    // Index 2 puts the option after the name: "-p life -d -w N".
    if (traced) args.insert(args.begin() + 2, "-d");
    ServerProcess server(args, m_charts.path());
    // The server holds its own copy of the read end by now.
    close(ends[0]);
    PipeClient client;
    ASSERT_TRUE(server.connect(client, "life"));
    ASSERT_TRUE(send(client, CMD_TEST));
    EXPECT_EQ(readText(client, 2), "OK");
    // A client that leaves does not end it; only the lifeline does.
    client.close();
    PipeClient again;
    ASSERT_TRUE(server.connect(again, "life"));
    // The lifeline's end cuts a connection that has answered and not yet
    // traced the answer; a second answer on it comes after that line.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(send(again, CMD_TEST));
      EXPECT_EQ(readText(again, 2), "OK");
    }
    // This was the last write end, so the server's read end now reports the end of the pipe.
    close(ends[1]);
    EXPECT_EQ(server.waitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_runtime.socketDir() + "/life"));
    EXPECT_TRUE(closedByServer(again));
    // "-d" after the name turns tracing on.
    EXPECT_EQ(server.out().find("opTY33\n") != std::string::npos, traced) << server.out();
  }
}

TEST_F(ServerProcessTest, ListensOnTheDefaultAndOnAGivenName) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{}, {"-p", "OCPN_KAV0042"}, {"-x", "ignored"}}) {
    // The size is tested first because the first list is empty. The unknown option "-x" also has
    // two arguments, but leads to the default name.
    const std::string name = args.size() == 2 && args[0] == "-p" ? args[1] : kDefaultPipeName;
    SCOPED_TRACE(name);
    ServerProcess server(args, m_charts.path());
    PipeClient client;
    ASSERT_TRUE(server.connect(client, name));
    ASSERT_TRUE(send(client, CMD_TEST));
    EXPECT_EQ(readText(client, 2), "OK");
    // The connection stays open for further requests.
    ASSERT_TRUE(send(client, CMD_TEST));
    EXPECT_EQ(readText(client, 2), "OK");
    ASSERT_TRUE(send(client, CMD_SHUTDOWN));
    EXPECT_EQ(readText(client, 3), "BYE");
    // The wait also matters for the next round: two of the cases use the default name, which must
    // be free again by then.
    EXPECT_EQ(server.waitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_runtime.socketDir() + "/" + name));
  }
}

TEST_F(ServerProcessTest, TwoClientsAnsweredAndShutdownEndsBoth) {
  ServerProcess server({"-p", "two"}, m_charts.path());
  PipeClient a, b;
  ASSERT_TRUE(server.connect(a, "two"));
  ASSERT_TRUE(server.connect(b, "two"));
  // The requests go out as b, a and the answers are read as a, b, so neither connection may depend
  // on the other's being read first.
  ASSERT_TRUE(send(b, CMD_TEST));
  ASSERT_TRUE(send(a, CMD_TEST));
  EXPECT_EQ(readText(a, 2), "OK");
  EXPECT_EQ(readText(b, 2), "OK");
  ASSERT_TRUE(send(a, CMD_SHUTDOWN));
  EXPECT_EQ(readText(a, 3), "BYE");
  EXPECT_EQ(server.waitExit(), 0);
  // b never asked for the shutdown; its connection closes because the order given by a ends the
  // whole process.
  EXPECT_TRUE(closedByServer(b));
}

TEST_F(ServerProcessTest, UnknownCommandsAreNotAnswered) {
  ServerProcess server({"-p", "quiet"}, m_charts.path());
  PipeClient client;
  ASSERT_TRUE(server.connect(client, "quiet"));
  ASSERT_TRUE(send(client, 3));
  ASSERT_TRUE(send(client, 0));
  ASSERT_TRUE(send(client, CMD_TEST));
  // Had either been answered, these would not be the first bytes.
  EXPECT_EQ(readText(client, 2), "OK");
  ASSERT_TRUE(send(client, CMD_SHUTDOWN));
  EXPECT_EQ(readText(client, 3), "BYE");
}

TEST_F(ServerProcessTest, ShortRequestReadsAsZeroPadded) {
  ServerProcess server({"-p", "short"}, m_charts.path());
  PipeClient client;
  ASSERT_TRUE(server.connect(client, "short"));
  // The whole message is the command byte. The path and everything after it must then read as
  // zeros.
  const char one = CMD_TEST;
  int err = 0;
  ASSERT_TRUE(client.writeMessage(&one, 1, &err));
  EXPECT_EQ(readText(client, 2), "OK");
  // A one-byte header request has an empty path: a zero-size reply.
  const char four = CMD_READ_HEADER;
  ASSERT_TRUE(client.writeMessage(&four, 1, &err));
  HeaderRecord rec;
  ASSERT_TRUE(test::readExact(client, &rec, sizeof rec));
  HeaderRecord zero{};
  EXPECT_EQ(std::memcmp(&rec, &zero, sizeof rec), 0);
  // Starts at 1 so that the zero found below must have come from the server. The table has one
  // entry more than the chart has rows, so a height of 0 still gives one.
  RowOffsetEntry entry = 1;
  ASSERT_TRUE(test::readExact(client, &entry, sizeof entry));
  EXPECT_EQ(entry, 0u);
}

TEST_F(ServerProcessTest, OverlongRequestEndsOnlyItsConnection) {
  ServerProcess server({"-p", "long"}, m_charts.path());
  PipeClient bad, good;
  ASSERT_TRUE(server.connect(bad, "long"));
  // One byte over the longest request. The command is a valid one, so only the length can be the
  // reason for getting no answer.
  std::vector<char> req(1025, 0);
  req[0] = CMD_TEST;
  int err = 0;
  ASSERT_TRUE(bad.writeMessage(req.data(), req.size(), &err));
  // Had the server answered, the read would return the "O" and the connection would count as open.
  EXPECT_TRUE(closedByServer(bad));
  ASSERT_TRUE(server.connect(good, "long"));
  ASSERT_TRUE(send(good, CMD_TEST));
  EXPECT_EQ(readText(good, 2), "OK");
  // Exactly 1024 bytes is still a request.
  std::vector<char> full(1024, 0);
  full[0] = CMD_TEST;
  ASSERT_TRUE(good.writeMessage(full.data(), full.size(), &err));
  EXPECT_EQ(readText(good, 2), "OK");
}

TEST_F(ServerProcessTest, ClientClosingWhileServerWaitsEndsItsThread) {
  ServerProcess server({"-d"}, m_charts.path());
  {
    PipeClient client;
    ASSERT_TRUE(server.connect(client, kDefaultPipeName));
    ASSERT_TRUE(send(client, CMD_TEST));
    EXPECT_EQ(readText(client, 2), "OK");
  }
  // The client's destructor at the end of the block closed the connection. Waiting for this line
  // makes sure that the server has noticed before the next client comes.
  EXPECT_TRUE(server.waitForOutput("q8\n"));
  PipeClient again;
  ASSERT_TRUE(server.connect(again, kDefaultPipeName));
  ASSERT_TRUE(send(again, CMD_TEST));
  EXPECT_EQ(readText(again, 2), "OK");
  // Compared without the main thread's lines, which could otherwise fall between these two.
  EXPECT_NE(connectionLines(server, kDefaultPipeName).find("kls3s: 2\nopTY33\n"),
            std::string::npos)
      << server.out();
}

TEST_F(ServerProcessTest, LiveNameCannotBeServedTwiceStaleOneIsReplaced) {
  auto first = std::make_unique<ServerProcess>(std::vector<std::string>{"-p", "name"}, m_charts.path());
  PipeClient client;
  ASSERT_TRUE(first->connect(client, "name"));
  client.close();
  // A directory of its own keeps the output of the later servers apart from that of the first,
  // which is still running.
  test::ChartDir logs;
  {
    ServerProcess second({"-d"}, logs.path());  // tracing, default name: a free name
    PipeClient probe;
    ASSERT_TRUE(second.connect(probe, kDefaultPipeName));
  }
  ServerProcess clash({"-p", "name"}, logs.path());
  // The first server has no client left at this point, so it is its listening socket that holds
  // the name, not a connection.
  EXPECT_EQ(clash.waitExit(), 255);

  first->kill();  // dies without removing its socket file
  // Makes sure that there is a stale file to replace; without one the third start would prove
  // nothing.
  ASSERT_TRUE(std::filesystem::exists(m_runtime.socketDir() + "/name"));
  ServerProcess third({"-p", "name"}, logs.path());
  ASSERT_TRUE(third.connect(client, "name"));
  ASSERT_TRUE(send(client, CMD_TEST));
  EXPECT_EQ(readText(client, 2), "OK");
}

// A user's kill or Ctrl+C on the server's terminal: the socket file goes with
// the server, which still ends by the signal.
TEST_F(ServerProcessTest, ASignalledServerRemovesItsSocketFile) {
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    ServerProcess server({"-p", "signalled"}, m_charts.path());
    PipeClient client;
    ASSERT_TRUE(server.connect(client, "signalled"));
    ASSERT_TRUE(std::filesystem::exists(m_runtime.socketDir() + "/signalled"));
    ASSERT_EQ(::kill(server.pid(), signo), 0);
    // The server may clean up, but must then end by the signal itself. An exit with a code would
    // make waitSignal return 0.
    EXPECT_EQ(server.waitSignal(), signo);
    EXPECT_FALSE(std::filesystem::exists(m_runtime.socketDir() + "/signalled"));
    EXPECT_TRUE(closedByServer(client));
  }
}

// A server whose socket file was replaced by another server's under the
// same name (its own file removed meanwhile) leaves that one alone when it
// ends, by a signal or at its shutdown order.
TEST_F(ServerProcessTest, AServerRemovesOnlyItsOwnSocketFile) {
  const std::string path = m_runtime.socketDir() + "/shared";
  // 0 stands for no signal: in that round the server is ended by the shutdown command.
  for (int signo : {SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(signo);
    ServerProcess first({"-p", "shared"}, m_charts.path());
    PipeClient client;
    ASSERT_TRUE(first.connect(client, "shared"));
    // The first server keeps listening on a socket that no longer has a name, and its connected
    // client stays usable. The path is free for the second server to bind.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    test::ChartDir logs;
    ServerProcess second({"-p", "shared"}, logs.path());
    PipeClient other;
    ASSERT_TRUE(second.connect(other, "shared"));
    if (signo != 0) {
      ASSERT_EQ(::kill(first.pid(), signo), 0);
      EXPECT_EQ(first.waitSignal(), signo);
    } else {
      ASSERT_TRUE(send(client, CMD_SHUTDOWN));
      EXPECT_EQ(readText(client, 3), "BYE");
      EXPECT_EQ(first.waitExit(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    PipeClient again;
    // The file's existence alone would not show whose it is; a new connection that gets an answer
    // shows that the second server still listens behind it.
    ASSERT_TRUE(second.connect(again, "shared", 1000));
    ASSERT_TRUE(send(again, CMD_TEST));
    EXPECT_EQ(readText(again, 2), "OK");
    // A killed server leaves its file behind, so it is removed by hand to let the next round start
    // with a free name.
    second.kill();
    ::unlink(path.c_str());
  }
}

// Servers killed without a chance to remove their sockets: the next server
// to start, under any name, removes the files no server listens on; a live
// server's stays.
TEST_F(ServerProcessTest, SocketsOfKilledServersAreSweptAtStart) {
  ServerProcess live({"-p", "live"}, m_charts.path());
  PipeClient client;
  ASSERT_TRUE(live.connect(client, "live"));
  for (const char *name : {"killed1", "killed2"}) {
    ServerProcess killed({"-p", name}, m_charts.path());
    PipeClient probe;
    ASSERT_TRUE(killed.connect(probe, name));
    killed.kill();
    // Checked right after each kill, because the start of the second of these servers may already
    // sweep away the file of the first.
    ASSERT_TRUE(std::filesystem::exists(m_runtime.socketDir() + "/" + name));
  }
  ServerProcess next({"-p", "next"}, m_charts.path());
  PipeClient probe;
  // The checks follow as soon as a client gets in, so the sweep has to be finished before the
  // server takes connections.
  ASSERT_TRUE(next.connect(probe, "next"));
  EXPECT_FALSE(std::filesystem::exists(m_runtime.socketDir() + "/killed1"));
  EXPECT_FALSE(std::filesystem::exists(m_runtime.socketDir() + "/killed2"));
  EXPECT_TRUE(std::filesystem::exists(m_runtime.socketDir() + "/live"));
  // Goes over the connection made before the sweep, which must have survived it along with the
  // file.
  ASSERT_TRUE(send(client, CMD_TEST));
  EXPECT_EQ(readText(client, 2), "OK");
}

TEST_F(ServerProcessTest, CreationFailureIsTracedAndEndsWithMinusOne) {
  ServerProcess first({"-d"}, m_charts.path());
  PipeClient client;
  ASSERT_TRUE(first.connect(client, kDefaultPipeName));
  test::ChartDir logs;
  // Uses the default name like the first server, which still listens there, so creating the pipe
  // has to fail.
  ServerProcess second({"-d"}, logs.path());
  EXPECT_EQ(second.waitExit(), 255);
  EXPECT_NE(second.out().find("CreateNamedPipe failed, GLE="), std::string::npos);
  EXPECT_NE(second.out().find("q2\n"), std::string::npos);
}

TEST_F(ServerProcessTest, UnsafeSocketDirectoryMakesCreationFail) {
  ASSERT_EQ(mkdir(m_runtime.socketDir().c_str(), 0755), 0);
  // mkdir's mode is subject to the umask; chmod makes sure that the directory really is open to
  // others.
  ASSERT_EQ(chmod(m_runtime.socketDir().c_str(), 0755), 0);
  ServerProcess server({"-p", "open"}, m_charts.path());
  EXPECT_EQ(server.waitExit(), 255);
  EXPECT_FALSE(std::filesystem::exists(m_runtime.socketDir() + "/open"));
}

TEST_F(ServerProcessTest, HeaderRequestIsTracedInOrder) {
  ServerProcess server({"-d"}, m_charts.path());
  std::string path = m_charts.write("t.BAP", test::simpleChart({"BSB/RA=4,2", "RGB/1,1,2,3", "REF/1,0,0,1,1"}));
  PipeClient client;
  ASSERT_TRUE(server.connect(client, kDefaultPipeName));
  HeaderReply reply;
  ASSERT_TRUE(test::requestHeader(client, path, &reply));
  // The client can have the whole reply before the server has traced its last line, so the output
  // is read only once that line is there.
  ASSERT_TRUE(server.waitForOutput("o37\n"));
  // The sizes follow from the chart: 792 for the record, 32 for one palette slot, 64 for one REF
  // slot, and 12 for 2 + 1 row offsets of 4 bytes. The chart has no PLY line, so no size is traced
  // for one.
  const std::string expected = "o18\no20: \no21: " + path + "\n" + path + "\n" +
                               "server rbhbl open file: " + path + "\n" +
                               "Client Request File was opened:\"" + path + "\"\n" +
                               "kls3s: 792\n opal07: RGB/1,1,2,3\nkls3s: 32\nkls3s: 64\n"
                               "kls3s: 12\n oodd36: Done.Done\nfD\no37\n";
  EXPECT_NE(connectionLines(server, kDefaultPipeName).find(expected), std::string::npos)
      << server.out();
}

// Header replies checked byte for byte against what the fixture wrote.
class HeaderReplyTest : public ServerProcessTest {
 protected:
  void SetUp() override {
    m_server = std::make_unique<ServerProcess>(std::vector<std::string>{"-p", "hdr"}, m_charts.path());
    ASSERT_TRUE(m_server->connect(m_client, "hdr"));
  }
  std::unique_ptr<ServerProcess> m_server;
  // Declared after m_server and so destroyed before it: the client disconnects while the server is
  // still there.
  PipeClient m_client;
};

TEST_F(HeaderReplyTest, FixtureChartArrivesAsWritten) {
  bapfix::MercatorChartOptions options;
  options.width = 64;
  options.height = 47;
  options.name = "PLYMOUTH FIXTURE";
  options.storedPolynomials = true;
  bapfix::BapDraft draft = bapfix::makeMercatorChart(options);
  // Receives the layout as written, whose row offsets are compared with the reply at the end.
  bapfix::BapFile file;
  std::string path = m_charts.write("fixture.BAP", draft, &file);
  HeaderReply reply;
  ASSERT_TRUE(test::requestHeader(m_client, path, &reply));
  const HeaderRecord &r = reply.record;
  EXPECT_EQ(r.width, 64);
  EXPECT_EQ(r.height, 47);
  EXPECT_STREQ(r.name, "PLYMOUTH FIXTURE");
  EXPECT_EQ(r.bitsPerPixel, static_cast<std::uint32_t>(draft.bitsPerPixel));
  EXPECT_STREQ(r.projection, "MERCATOR");
  EXPECT_NE(r.wpx[0], 0.0);

  std::vector<std::string> palettes, refs, plys;
  for (const std::string &line : draft.lines) {
    std::string tag = line.substr(0, 3);
    // Palette texts are cut to 31 characters and REF and PLY texts to 63, one less than their
    // slots of 32 and 64 bytes, so that a closing zero always fits.
    if (tag == "RGB" || tag == "DAY" || tag == "DSK" || tag == "NGT") palettes.push_back(line.substr(0, 31));
    if (tag == "REF") refs.push_back(line.substr(0, 63));
    if (tag == "PLY") plys.push_back(line.substr(0, 63));
  }
  // The counts are asserted first, because the loops below index the reply by the number of
  // expected lines.
  ASSERT_EQ(reply.palette.size(), palettes.size());
  ASSERT_EQ(reply.refs.size(), refs.size());
  ASSERT_EQ(reply.plys.size(), plys.size());
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    PaletteSlot expected{};
    // The rest of the slot stays zero, and memcmp compares all of it, so stray bytes after the
    // palette text are found too. The REF and PLY texts below are compared only up to their
    // closing zero.
    std::memcpy(expected.text, palettes[i].data(), palettes[i].size());
    EXPECT_EQ(std::memcmp(&expected, &reply.palette[i], sizeof expected), 0) << palettes[i];
  }
  for (std::size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(std::string(reply.refs[i].text), refs[i]);
  for (std::size_t i = 0; i < plys.size(); ++i) EXPECT_EQ(std::string(reply.plys[i].text), plys[i]);
  EXPECT_EQ(reply.rowOffsets, file.rowOffsets);
}

TEST_F(HeaderReplyTest, PartsArriveAsSeparateMessagesWithoutEmptyOnes) {
  // Raw socket: each message is seen with its own length.
  std::string path = m_charts.write("bare.BAP", test::simpleChart({"BSB/NA=Bare,RA=4,3"}, 3));
  // PipeClient reads messages as one stream and hides where each ends, so a plain socket takes its
  // place.
  m_client.close();
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sock = m_runtime.socketDir() + "/hdr";
  std::strcpy(addr.sun_path, sock.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  std::vector<char> req = test::makeRequest(CMD_READ_HEADER, path);
  ASSERT_EQ(::send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
  std::vector<char> buf(70000);
  // Only the fixed record. The chart has no palette, REF or PLY lines, and an empty message sent
  // for one of them would make the next recv return 0 and not 16.
  EXPECT_EQ(recv(fd, buf.data(), buf.size(), 0), 792);
  EXPECT_EQ(recv(fd, buf.data(), buf.size(), 0), 16);  // (3 + 1) entries, straight after
  ::close(fd);
}

TEST_F(HeaderReplyTest, UnreadableChartsGetACompleteZeroReply) {
  std::vector<uint8_t> tiny = {'B', 'S', 'B'};
  // An empty path, a file that does not exist, a directory, and a file of three bytes. All are
  // asked for on one connection, so a reply that is cut or too long would upset the next case.
  const std::string cases[] = {"", m_charts.path() + "/missing.BAP", m_charts.path(),
                               m_charts.writeBytes("tiny.BAP", tiny)};
  for (const std::string &path : cases) {
    SCOPED_TRACE(path);
    HeaderReply reply;
    ASSERT_TRUE(test::requestHeader(m_client, path, &reply));
    HeaderRecord zero{};
    EXPECT_EQ(std::memcmp(&reply.record, &zero, sizeof zero), 0);
    // A vector with one entry of value 0, the table that goes with a height of 0.
    EXPECT_EQ(reply.rowOffsets, std::vector<RowOffsetEntry>{0});
  }
  ASSERT_TRUE(send(m_client, CMD_TEST));
  EXPECT_EQ(readText(m_client, 2), "OK");
}

TEST_F(HeaderReplyTest, HeaderWithoutEofByteStillGetsACompleteReply) {
  bapfix::BapDraft draft = test::simpleChart({"BSB/NA=Cut,RA=4,2", "REF/1,0,0,1,1"});
  draft.omitEof = true;
  HeaderReply reply;
  ASSERT_TRUE(test::requestHeader(m_client, m_charts.write("noeof.BAP", draft), &reply));
  // What was read before the header broke off is still delivered: the name and the reference are
  // there, while bitsPerPixel stays 0.
  EXPECT_STREQ(reply.record.name, "Cut");
  EXPECT_EQ(reply.refs.size(), 1u);
  EXPECT_EQ(reply.record.bitsPerPixel, 0u);
  // This failure text is printed even without tracing.
  EXPECT_TRUE(m_server->waitForOutput("gnc:  file read errory\n"));
}

TEST_F(HeaderReplyTest, TwoHundredThousandRowTableArrivesWhole) {
  bapfix::BapDraft draft = test::simpleChart({"BSB/NA=Tall,RA=1,200000"}, 200000);
  // Replaces the 4 pixel wide image that simpleChart makes, so that the image matches the size in
  // the RA field.
  draft.image = bapfix::IndexImage(1, 200000, 1);
  bapfix::BapFile file;
  std::string path = m_charts.write("tall.BAP", draft, &file);
  HeaderReply reply;
  ASSERT_TRUE(test::requestHeader(m_client, path, &reply));
  // 200000 rows give 200001 entries, or 800004 bytes at 4 bytes each. That is too much for a
  // single write, so the table has to be put together from several messages.
  ASSERT_EQ(reply.rowOffsets.size(), 200001u);
  EXPECT_EQ(reply.rowOffsets, file.rowOffsets);
  // The connection is in step afterwards.
  ASSERT_TRUE(send(m_client, CMD_TEST));
  EXPECT_EQ(readText(m_client, 2), "OK");
}

TEST_F(HeaderReplyTest, OddAndEvenHeights) {
  // With height + 1 entries of 4 bytes the tables take 4, 8, 28 and 32 bytes, so only the odd
  // heights end on a multiple of 8. Height 0 is a chart that can be read but has no rows.
  for (int height : {0, 1, 6, 7}) {
    SCOPED_TRACE(height);
    bapfix::BapFile file;
    std::string path = m_charts.write("h" + std::to_string(height) + ".BAP",
                                      test::simpleChart({"BSB/RA=4," + std::to_string(height)}, height),
                                      &file);
    HeaderReply reply;
    ASSERT_TRUE(test::requestHeader(m_client, path, &reply));
    EXPECT_EQ(reply.record.height, height);
    EXPECT_EQ(reply.rowOffsets, file.rowOffsets);
  }
}

}  // namespace
