// What a whole visit costs on the caller's line: the bytes and the write calls the
// program makes to a standard I/O caller, counted by tracing the real binary. The
// caller's output is buffered and sent before each key wait, so the calls stay
// within one per wait plus the start and the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "tests/adventure_visit.h"

using namespace adventure_e2e;

namespace {

bool HaveStrace() { return access("/usr/bin/strace", X_OK) == 0; }

struct WriteCount {
  int Calls = 0;
  long long Bytes = 0;
};

// Write calls and bytes per descriptor from a trace of write calls.
std::map<int, WriteCount> CountWrites(const std::string& tracePath) {
  std::map<int, WriteCount> counts;
  std::ifstream trace(tracePath);
  const std::regex call(R"(write\((\d+),.*\)\s+=\s+(-?\d+))");
  std::smatch m;
  for (std::string line; std::getline(trace, line);) {
    if (!std::regex_search(line, m, call)) continue;
    WriteCount& c = counts[std::stoi(m[1])];
    ++c.Calls;
    c.Bytes += std::max(0LL, std::stoll(m[2]));
  }
  return counts;
}

TEST(AdventureOutput, WholeVisitBytesAndWriteCalls) {
  if (!HaveStrace())
    GTEST_SKIP() << "strace is not installed (./run-tests installs it as root: apt-get install strace)";
  Visit v(Link::Remote, {32767, 1, 1, 1}, WalkMansion(), OneGhost(1, 250));
  const std::string trace = v.Fx().Root() + "/write.trace";
  v.Start({"/usr/bin/strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace});

  // Each key answers one wait: gate, challenge, the fight's prompts and pauses, the
  // victory pause, two rooms, the ghost, the fruit and the two eating pauses.
  int keys = 0;
  auto key = [&](std::string_view shown, std::string_view k) {
    ++keys;
    return v.KeyAt(shown, k);
  };
  ASSERT_TRUE(key("Enter your choice, Joe: [R]", "E"));
  ASSERT_TRUE(key("Enter your choice, Joe: [F]", "F"));
  ASSERT_TRUE(v.S().WaitFor("Skeleton HPs :"));
  const size_t before = v.S().Bytes().size();
  ASSERT_EQ(v.FightToTheEnd(), "victory");
  {
    // Every round took a key at its prompt and, but for the last, one at its pause.
    const std::string fight = v.S().Bytes().substr(before);
    for (size_t at = fight.find("You swing your"); at != std::string::npos;
         at = fight.find("You swing your", at + 1))
      keys += 2;
    --keys;
  }
  size_t mark = v.Mark();
  ++keys;
  ASSERT_TRUE(v.S().Type(" "));
  ASSERT_TRUE(v.WaitAfter(mark, "] :"));
  ASSERT_TRUE(key("Enter your command, Joe [N,E,D,G,?] :", "N"));
  ASSERT_TRUE(key("Enter your command, Joe [S,U,G,?] :", "U"));
  ASSERT_TRUE(key("Leave it alone?", "C"));
  ASSERT_TRUE(v.S().WaitFor("Will you eat it?"));
  mark = v.Mark();
  ++keys;
  ASSERT_TRUE(v.S().Type("Y"));
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>"));
  mark = v.Mark();
  ++keys;
  ASSERT_TRUE(v.S().Type(" "));
  ASSERT_TRUE(v.WaitAfter(mark, "that over death!"));
  ASSERT_TRUE(v.WaitAfter(mark, "<PAUSE>"));
  ++keys;
  ASSERT_TRUE(v.S().Type(" "));
  ASSERT_EQ(v.Exit(), 0) << v.S().ScreenDump();
  v.ExpectRecord({{kGiftValue1, 1250}});

  const std::map<int, WriteCount> counts = CountWrites(trace);
  ASSERT_TRUE(counts.count(1)) << "no write to the caller was traced";
  const WriteCount caller = counts.at(1);
  // Everything the terminal received came through those calls, and nothing else did.
  EXPECT_EQ(caller.Bytes, static_cast<long long>(v.S().Bytes().size()));
  EXPECT_LE(caller.Calls, keys + 2) << keys << " key waits";
  std::printf("whole visit: %d key waits, %lld bytes in %d write calls to the caller\n", keys,
              caller.Bytes, caller.Calls);
  for (const auto& [fd, c] : counts)
    if (fd != 1) std::printf("  descriptor %d: %d write calls, %lld bytes\n", fd, c.Calls, c.Bytes);
  RecordProperty("caller_bytes", std::to_string(caller.Bytes));
  RecordProperty("caller_write_calls", std::to_string(caller.Calls));
  RecordProperty("key_waits", std::to_string(keys));
}

}  // namespace
