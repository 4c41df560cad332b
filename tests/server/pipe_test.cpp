// The pipe layer on its own: names, the socket directory, both ends.
#include "kav_pipe.h"
#include "temp_runtime_dir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace kav::pipe;

namespace {

// Exercises the pipe layer in one process, from the name check and path lookup to servers,
// accepted connections and clients over Unix sockets. The fixtures build on each other: the base
// holds a temporary runtime directory, one variant moves the lookup to a temporary HOME, and
// another creates a server named "echo" and can run a thread that accepts one client and answers
// its messages. That thread writes its results into fixture fields without a lock. A test must
// therefore join it, by calling TearDown itself, before it reads them.
struct NameCase {
  std::string name;
  bool valid;
};

TEST(PipeName, Rules) {
  // The length limit lies between 90 and 91 characters. Only "." and ".." are refused as directory
  // entries, so "..." passes. The name with a zero byte is built with an explicit length of 3,
  // since a plain literal would end at "a" and count as valid.
  const NameCase cases[] = {
      {"mykavpipe", true},
      {"a", true},
      {std::string(90, 'n'), true},
      {std::string(91, 'n'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"...", true},
      {"a/b", false},
      {std::string("a\0b", 3), false},
      {"OCPN_KAV0042", true},
  };
  for (const auto &c : cases) EXPECT_EQ(isValidPipeName(c.name), c.valid) << c.name;
}

class PipeTest : public ::testing::Test {
 protected:
  kav::test::TempRuntimeDir m_runtime;
};

TEST_F(PipeTest, SocketPathLivesInPrivateDirectory) {
  std::string path, err;
  ASSERT_TRUE(pipeSocketPath("p1", &path, &err)) << err;
  EXPECT_EQ(path, m_runtime.socketDir() + "/p1");
  EXPECT_FALSE(pipeSocketPath("a/b", &path, &err));
  EXPECT_FALSE(err.empty());
}

// Without a runtime folder the sockets go to the user's home, where no other
// user can create the folder first, and the folder is checked as before.
class HomeFallbackTest : public PipeTest {
 protected:
  // The home is created with mode 0755, so privacy has to come from the folder inside it and not
  // from the home itself.
  void SetUp() override {
    const char *home = getenv("HOME");
    if (home) m_oldHome = home;
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(mkdir(m_home.c_str(), 0755), 0);
    setenv("HOME", m_home.c_str(), 1);
  }
  void TearDown() override {
    // An empty m_oldHome stands for a HOME that was not set, which is why it is unset again and
    // not set to an empty string.
    if (m_oldHome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", m_oldHome.c_str(), 1);
  }
  const std::string m_home = m_runtime.path() + "/home";
  // Built from m_home, so it must stay declared after it; m_home in turn needs m_runtime, which
  // the base class has already constructed.
  const std::string m_dir = m_home + "/.kav-run";
  std::string m_oldHome;
};

TEST_F(HomeFallbackTest, SocketsLiveInAPrivateFolderOfTheHome) {
  std::string path, why;
  ASSERT_TRUE(pipeSocketPath("p", &path, &why)) << why;
  EXPECT_EQ(path, m_dir + "/p");
  PipeServer server;
  int err = 0;
  ASSERT_TRUE(server.createInstance("p", &err)) << err;
  struct stat st;
  ASSERT_EQ(lstat(m_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  PipeClient client;
  EXPECT_TRUE(client.open("p", 1000, &err)) << err;
}

TEST_F(HomeFallbackTest, AnOpenOrForeignFolderIsRefused) {
  ASSERT_EQ(mkdir(m_dir.c_str(), 0755), 0);
  PipeServer server;
  int err = 0;
  EXPECT_FALSE(server.createInstance("p", &err));
  EXPECT_EQ(err, EPERM);
  // The mode check above has run by now even where the rest is skipped; only chown needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
  // The mode is put right first, so that the foreign owner is the only reason left for a refusal.
  ASSERT_EQ(chmod(m_dir.c_str(), 0700), 0);
  ASSERT_EQ(chown(m_dir.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(server.createInstance("p", &err));
  EXPECT_EQ(err, EPERM);
}

TEST_F(HomeFallbackTest, WithoutAnyHomeTheUsersOwnIsTaken) {
  // With HOME gone the password database decides. Only the path is asked for, and no server is
  // created under the account's real home.
  unsetenv("HOME");
  std::string path, why;
  ASSERT_TRUE(pipeSocketPath("p", &path, &why)) << why;
  const passwd *user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(path, std::string(user->pw_dir) + "/.kav-run/p");
}

TEST_F(PipeTest, DirectoryIsCreatedPrivate) {
  PipeServer server;
  int err = 0;
  ASSERT_TRUE(server.createInstance("p", &err)) << err;
  struct stat st;
  ASSERT_EQ(lstat(m_runtime.socketDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PipeTest, UnsafeDirectoryIsRefused) {
  std::string dir = m_runtime.socketDir();
  // The link's target is itself a directory of mode 0700, so a check that followed the link would
  // accept it. The refusal has to come from looking at the link.
  std::string target = m_runtime.path() + "/elsewhere";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), dir.c_str()), 0);
  PipeServer server;
  int err = 0;
  EXPECT_FALSE(server.createInstance("p", &err));
  EXPECT_EQ(err, EPERM);
  ASSERT_EQ(unlink(dir.c_str()), 0);

  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // The mode given to mkdir is cut by the umask, while chmod sets it exactly. 0750 opens the
  // directory to the group alone and 0705 to others alone, so each is tested by itself.
  ASSERT_EQ(chmod(dir.c_str(), 0750), 0);
  EXPECT_FALSE(server.createInstance("p", &err));
  EXPECT_EQ(err, EPERM);
  ASSERT_EQ(chmod(dir.c_str(), 0705), 0);
  EXPECT_FALSE(server.createInstance("p", &err));
  PipeClient client;
  // The client checks the directory as well: it reports EPERM, not that there is no socket to
  // connect to.
  EXPECT_FALSE(client.open("p", 0, &err));
  EXPECT_EQ(err, EPERM);
}

TEST_F(PipeTest, DirectoryOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the directory to another user";
  std::string dir = m_runtime.socketDir();
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  PipeServer server;
  int err = 0;
  EXPECT_FALSE(server.createInstance("p", &err));
  EXPECT_EQ(err, EPERM);
}

TEST_F(PipeTest, NoServerFailsAtOnce) {
  PipeClient client;
  int err = 0;
  auto start = std::chrono::steady_clock::now();
  // The timeout of 5 seconds against the limit of 2 below shows that open does not wait for a
  // server to appear.
  EXPECT_FALSE(client.open("nobody", 5000, &err));
  EXPECT_TRUE(err == ENOENT || err == ECONNREFUSED) << err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PipeTest, LiveNameCannotBeTakenStaleOneIsReplaced) {
  int err = 0;
  {
    PipeServer first;
    ASSERT_TRUE(first.createInstance("p", &err));
    PipeServer second;
    EXPECT_FALSE(second.createInstance("p", &err));
    EXPECT_EQ(err, EADDRINUSE);
  }
  // A socket file whose server died without removing it.
  std::string path = m_runtime.socketDir() + "/p";
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  // bind creates the file and close leaves it there, with nobody listening. As bind fails on an
  // existing path, its success also shows that the first server removed its own file at the end of
  // the block.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  close(fd);
  PipeServer third;
  EXPECT_TRUE(third.createInstance("p", &err)) << err;
  PipeClient client;
  // Nobody accepts here; open succeeds once the connection is queued at the listening socket.
  EXPECT_TRUE(client.open("p", 100, &err)) << err;
}

TEST_F(PipeTest, AnotherFileUnderTheNameIsKept) {
  int err = 0;
  PipeServer probe;
  // Creating and closing a server under another name leaves the socket directory in place, so that
  // fopen can put a plain file into it.
  ASSERT_TRUE(probe.createInstance("x", &err));
  probe.close();
  std::string path = m_runtime.socketDir() + "/p";
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  PipeServer server;
  EXPECT_FALSE(server.createInstance("p", &err));
  // EEXIST and not EADDRINUSE: the file is neither a live socket nor a stale one to be replaced.
  EXPECT_EQ(err, EEXIST);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// A server thread that answers each message with `reply`, in write calls.
class EchoFixture : public PipeTest {
 protected:
  void SetUp() override {
    int err = 0;
    ASSERT_TRUE(m_server.createInstance("echo", &err)) << err;
  }
  void serveOne(std::vector<unsigned char> reply) {
    // The reply is captured by copy, so the caller's vector may go at once. The fixture is
    // captured by pointer, so the thread must be joined before the fixture is destroyed.
    m_thread = std::thread([this, reply] {
      PipeConnection conn;
      int err = 0;
      if (!m_server.waitForClient(&conn, &err)) return;
      // Sets the longest request this thread takes: 1024 bytes fit, and 1025 make readMessage
      // fail.
      std::vector<unsigned char> buf(1024);
      for (;;) {
        m_lastRead = conn.readMessage(buf.data(), buf.size(), &m_lastErr);
        if (m_lastRead <= 0) break;
        std::size_t done = 0;
        while (done < reply.size()) {
          // A write may take fewer bytes than offered, so the loop goes on from where it stopped.
          // The error goes to the local err, which leaves m_lastErr to the reads.
          long took = conn.write(reply.data() + done, reply.size() - done, &err);
          if (took <= 0) return;
          m_writeSizes.push_back(took);
          done += static_cast<std::size_t>(took);
        }
      }
    });
  }
  void TearDown() override {
    // Makes a second call harmless: a test may join the thread early, and the call by gtest
    // afterwards returns here. It also covers tests that never started the thread.
    if (!m_thread.joinable()) return;
    // A thread still waiting for a client after a failed check is released.
    PipeClient release;
    int err = 0;
    if (release.open("echo", 100, &err)) release.close();
    m_thread.join();
  }

  PipeServer m_server;
  std::thread m_thread;
  long m_lastRead = 0;
  int m_lastErr = 0;
  std::vector<long> m_writeSizes;
};

TEST_F(EchoFixture, BigReplyComesInBoundedWritesAndReadsAsOneStream) {
  std::vector<unsigned char> reply(200000);
  // The pattern repeats only every 256 bytes, so a lost piece shows. Dropping 1000 bytes, for
  // example, shifts the rest by 1000 mod 256 = 232 places in the pattern.
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<unsigned char>(i * 7);
  serveOne(reply);
  PipeClient client;
  int err = 0;
  ASSERT_TRUE(client.open("echo", 1000, &err)) << err;
  char req[769] = {4};
  ASSERT_TRUE(client.writeMessage(req, sizeof req, &err));
  std::vector<unsigned char> got;
  unsigned char small[1000];  // smaller than each message: nothing may be lost
  while (got.size() < reply.size()) {
    // A sequenced-packet socket discards what does not fit the receive buffer, so the client has
    // to keep the rest of a message for the next read.
    long n = client.read(small, sizeof small, &err);
    ASSERT_GT(n, 0);
    got.insert(got.end(), small, small + n);
  }
  EXPECT_EQ(got, reply);
  // The thread sits in readMessage until its peer goes, so the client must close before the join.
  // The read then ends with 0 and EPIPE.
  client.close();
  TearDown();
  ASSERT_EQ(m_writeSizes.size(), 4u);
  EXPECT_EQ(m_writeSizes[0], static_cast<long>(kMaxWriteSize));
  EXPECT_EQ(m_lastRead, 0);
  EXPECT_EQ(m_lastErr, EPIPE);
}

TEST_F(EchoFixture, OverlongRequestFailsTheRead) {
  serveOne({'O', 'K'});
  PipeClient client;
  int err = 0;
  ASSERT_TRUE(client.open("echo", 1000, &err));
  std::vector<char> req(1025, 1);
  ASSERT_TRUE(client.writeMessage(req.data(), req.size(), &err));
  // No close is needed before this join, because the failed read ends the thread's loop by itself.
  TearDown();
  EXPECT_EQ(m_lastRead, -1);
  EXPECT_EQ(m_lastErr, EMSGSIZE);
}

TEST_F(EchoFixture, BusyInstanceMakesTheClientWait) {
  PipeClient client;
  int err = 0;
  // Nothing accepts yet: the connection queues and is served once accepted.
  ASSERT_TRUE(client.open("echo", 1000, &err)) << err;
  serveOne({'O', 'K'});
  char req[769] = {1};
  ASSERT_TRUE(client.writeMessage(req, sizeof req, &err));
  char ok[2];
  ASSERT_EQ(client.read(ok, 2, &err), 2);
  EXPECT_EQ(std::string(ok, 2), "OK");
}

// The peer of another user is dropped as it is accepted: the client accepted
// next is the test's own, and by then the other user's connection is closed.
// Each step waits only for what a server that drops the peer has done, so
// one that serves or keeps it fails at once.
TEST_F(EchoFixture, PeerOfAnotherUserIsDropped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  ASSERT_EQ(chmod(m_runtime.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(m_runtime.socketDir().c_str(), 0711), 0);
  ASSERT_EQ(chmod(m_server.socketPath().c_str(), 0777), 0);
  // "sent" tells the parent that the other user's request is queued; "go" holds the child back
  // until the parent has accepted a connection.
  int sent[2], go[2];
  ASSERT_EQ(pipe(sent), 0);
  ASSERT_EQ(pipe(go), 0);
  const std::string path = m_server.socketPath();
  const pid_t pid = fork();
  if (pid == 0) {
    close(sent[0]);
    // Without this the child would hold a write end of "go" itself, and its read below would never
    // see the parent's close.
    close(go[1]);
    if (setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) _exit(3);
    char req[769] = {1};
    send(fd, req, sizeof req, MSG_NOSIGNAL);
    char byte = 0;
    if (write(sent[1], &byte, 1) != 1) _exit(5);
    (void)!read(go[0], &byte, 1);  // the test's end closing counts as go
    char buf[2];
    // MSG_DONTWAIT turns a connection that is still open into EAGAIN, hence exit code 4, where a
    // plain recv would hang. ECONNRESET counts as closed, since it is reported when the server
    // closes with the request unread.
    const long got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    _exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
  }
  // With the parent's copy closed, the read below ends even if the child exits before it writes
  // its byte.
  close(sent[1]);
  close(go[0]);
  char byte = 0;
  const bool queued = read(sent[0], &byte, 1) == 1;  // the peer's connection is first in line
  close(sent[0]);
  // The client checks that the folder is private, as it is but for this test.
  EXPECT_EQ(chmod(m_runtime.socketDir().c_str(), 0700), 0);
  PipeClient client;
  int err = 0;
  bool own = false;
  PipeConnection conn;
  // Failures are kept in flags here. An ASSERT would return before the child is released and
  // reaped.
  if (queued && client.open("echo", 1000, &err)) {
    char req[769] = {2};
    if (client.writeMessage(req, sizeof req, &err) && m_server.waitForClient(&conn, &err)) {
      std::vector<unsigned char> got(1024);
      // The first byte tells the two requests apart: 2 is this client's, 1 the other user's.
      own = conn.readMessage(got.data(), got.size(), &err) == 769 && got[0] == 2;
    }
  }
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: not another user, 3: not connected, 4: its connection not closed";
  ASSERT_TRUE(own) << "the client accepted first is not the test's own";
  // The server is still there for its own user.
  ASSERT_EQ(conn.write("OK", 2, &err), 2);
  char ok[2];
  EXPECT_EQ(client.read(ok, 2, &err), 2);
}

}  // namespace
