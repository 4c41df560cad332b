// Only the server's own user gets in: the socket's folder and file keep
// other users out, and a connection that another user does get is closed
// unanswered. Runs the foreign client through setpriv as user nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "chart_file.h"
#include "server_process.h"
#include "temp_runtime_dir.h"

using namespace kav;

namespace {

// Connects to the socket, sends a liveness test and says what happened.
const char kClientScript[] = R"(
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
try:
    s.connect(sys.argv[1])
except PermissionError:
    print("refused"); sys.exit(0)
s.settimeout(5)
try:
    s.send(b"\x01" + b"\0" * 768)
    answer = s.recv(16)
except (ConnectionResetError, BrokenPipeError):
    answer = b""
except socket.timeout:
    print("no answer"); sys.exit(0)
print("answered" if answer else "closed")
)";

std::string run(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The system's python, which user nobody can run (not a per-user install).
constexpr char kPython[] = "/usr/bin/python3";

bool haveTools() { return access("/usr/bin/setpriv", X_OK) == 0 && access(kPython, X_OK) == 0; }

class ServerAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || !haveTools()) GTEST_SKIP() << "needs root, setpriv and /usr/bin/python3";
    // The most permissive creation mask: the server must not rely on its caller's.
    const mode_t mask = umask(0);
    m_server = std::make_unique<test::ServerProcess>(std::vector<std::string>{"-p", m_pipe},
                                                     m_charts.path());
    umask(mask);
    pipe::PipeClient client;
    ASSERT_TRUE(m_server->connect(client, m_pipe));
  }
  std::string socketPath() const { return m_runtime.socketDir() + "/" + m_pipe; }
  std::string clientAs(const std::string &user) const {
    const std::string python =
        std::string(kPython) + " -c '" + std::string(kClientScript) + "' " + socketPath();
    if (user == "self") return run(python + " 2>&1");
    return run("setpriv --reuid=65534 --regid=65534 --clear-groups " + python + " 2>&1");
  }

  test::TempRuntimeDir m_runtime;
  test::ChartDir m_charts;
  const std::string m_pipe = "ACCESS" + std::to_string(getpid());
  std::unique_ptr<test::ServerProcess> m_server;
};

TEST_F(ServerAccessTest, SocketFolderAndFileBelongToTheServersUserAlone) {
  struct stat dir, sock;
  ASSERT_EQ(lstat(m_runtime.socketDir().c_str(), &dir), 0);
  ASSERT_EQ(lstat(socketPath().c_str(), &sock), 0);
  EXPECT_TRUE(S_ISDIR(dir.st_mode));
  EXPECT_EQ(dir.st_uid, geteuid());
  EXPECT_EQ(dir.st_mode & 077, 0u);
  EXPECT_TRUE(S_ISSOCK(sock.st_mode));
  EXPECT_EQ(sock.st_uid, geteuid());
  EXPECT_EQ(sock.st_mode & 022, 0u) << std::oct << sock.st_mode;
  EXPECT_EQ(clientAs("self"), "answered");
  EXPECT_EQ(clientAs("nobody"), "refused");
}

// With the folders opened up by hand, the server itself still refuses the
// foreign peer and goes on serving its own user.
TEST_F(ServerAccessTest, ForeignPeerIsClosedUnansweredEvenWhenItReachesTheSocket) {
  ASSERT_EQ(chmod(m_runtime.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(m_runtime.socketDir().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socketPath().c_str(), 0777), 0);
  EXPECT_EQ(clientAs("nobody"), "closed");
  EXPECT_EQ(clientAs("self"), "answered");
}

}  // namespace
