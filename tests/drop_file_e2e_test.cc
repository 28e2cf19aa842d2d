// The drop file written back by the real binary when a visit is cut short.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(DropFileE2e, VisitEndedByTheCallerStillWritesTheDropFileBack) {
  const struct {
    const char* Name;
    bool Hangup;  // else SIGTERM, as a host sends after a hang-up
  } cases[] = {{"carrier lost", true}, {"terminated", false}};
  for (const auto& c : cases) {
    HostFixture fx;
    // Port 1 with the driver layer: the caller is on the program's standard input/output.
    fx.WriteInfo(1, {"1", "3", "rip yes", "FAIRY NO", "30", "`2Bob SMITH", "bob", "smith", "1",
                     "38400", "57600", "FOSSIL", "true", "CLEAN MODE OFF"});
    fx.MakePlayerFile(3);
    const std::string record = fx.PlayerRecord(1);
    fx.WriteMansion({{1, RoomSpec{"Hall", {"A dusty hall."}, {0, 0, 0, 0, 0, 0}}}});
    fx.WriteGhosts({{1, GhostSpec{"Wisp", 1, 5}}});

    PtyOptions options;
    options.Argv = {fx.Program(), "/N1", "/P" + fx.HostDir()};
    options.Directory = fx.Root();
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor("Enter your choice")) << c.Name << "\n" << session.ScreenDump();
    if (c.Hangup) {
      session.Hangup();
    } else {
      session.Signal(SIGTERM);
    }
    EXPECT_EQ(session.WaitExit(15s), 0) << c.Name;

    const std::vector<std::string> lines = SplitCrlf(fx.ReadFile(fx.Host("INFO.1")).value_or(""));
    ASSERT_EQ(lines.size(), 14u) << c.Name;
    const std::vector<std::string> expected = {
        "1", "2", "RIP YES", "FAIRY NO", "<minutes>", "\x10" "C02Bob smith", "Bob", "Smith", "1",
        "38400", "57600", "FOSSIL", "TRUE", "CLEAN MODE OFF"};
    for (size_t i = 0; i < 14; ++i) {
      if (i == 4) continue;
      EXPECT_EQ(lines[i], expected[i]) << c.Name << " line " << i + 1;
    }
    // Thirty minutes less the few seconds the visit took.
    EXPECT_TRUE(lines[4] == "29" || lines[4] == "30") << c.Name << " minutes " << lines[4];
    EXPECT_EQ(fx.PlayerRecord(1), record) << c.Name << ": the saved record is the loaded one";
    EXPECT_EQ(fx.ListDir(fx.HostDir()), (std::vector<std::string>{"INFO.1", "PLAYER.DAT"}))
        << c.Name << ": no temporary file left";
  }
}

}  // namespace
