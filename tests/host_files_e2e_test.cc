// The host's files as they are on real BBS machines, on the real binary: deep host
// and program directories, and text files that end in a Ctrl-Z, without a last line
// end, empty or ordinary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/adventure_visit.h"
#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using adventure_e2e::kCharacterClass;
using adventure_e2e::kHitPoints;
using adventure_e2e::kLevel;
using adventure_e2e::kMaxHitPoints;
using adventure_e2e::kRunNews;
using adventure_e2e::kSeparator;

const std::string kInstallNews = "  `2  A `7Gloomry `3Mansion `2was found deep in the forest";
const std::string kUninstallNews = "  `2  The `7Gloomry `3Mansion `2was destroyed today.";
const std::string kName = "`7Gloomry `3Mansion";

// The fixture's host/ and prog/ moved to directories whose absolute paths have exactly
// length characters (the old places become links to them, for the fixture's helpers).
struct DeepDirectories {
  std::string Host, Prog, Program;
};

DeepDirectories MoveDeep(const HostFixture& fx, size_t length) {
  // Components of at most 100 characters below the root, then "/h" and "/p".
  std::string base = fx.Root();
  size_t left = length - 2 - base.size();
  while (left > 0) {
    size_t take = std::min<size_t>(left - 1, 100);
    if (left - 1 - take == 1) --take;  // never leave room for "/" alone
    base += "/" + std::string(take, char('a' + base.size() % 26));
    left -= take + 1;
  }
  fs::create_directories(base);
  DeepDirectories deep{base + "/h", base + "/p", base + "/p/glmr"};
  fs::rename(fx.HostDir(), deep.Host);
  fs::create_directory_symlink(deep.Host, fx.HostDir());
  fs::rename(fx.ProgDir(), deep.Prog);
  fs::create_directory_symlink(deep.Prog, fx.ProgDir());
  return deep;
}

// A drop file for a local visit of the player in record 1 (or the given record).
std::vector<std::string> LocalDrop(const std::string& name, int record = 1) {
  return {std::to_string(record), "3", "RIP NO", "FAIRY NO", "30", name, name, "TESTER", "0",
          "38400", "38400", "FOSSIL", "TRUE", "CLEAN MODE ON"};
}

// Three players who always win or flee (records 0 to 2), a mansion of one room with a
// ghost.
void WriteGame(const HostFixture& fx) {
  fx.MakePlayerFile(3);
  for (int k = 0; k < 3; ++k) {
    fx.SetPlayerInt16(k, kHitPoints, 1000);
    fx.SetPlayerInt16(k, kMaxHitPoints, 1000);
    fx.SetPlayerInt16(k, kLevel, 1);
    fx.SetPlayerInt8(k, kCharacterClass, 1);
  }
  fx.WriteMansion({{1, RoomSpec{"Hall", {"A dusty hall."}, {0, 0, 0, 0, 0, 0}}}});
  fx.WriteGhosts({{1, GhostSpec{"Wisp", 1, 5}}});
}

// A local visit: the program started in the host directory with /N<node> /P<host>.
PtyOptions VisitOptions(const std::string& program, const std::string& host, int node = 1) {
  PtyOptions options;
  options.Argv = {program, "/N" + std::to_string(node), "/P" + host};
  options.Directory = host;
  return options;
}

// The player turns back at the gate: the day is used up, nothing else changes.
int TurnBackAtTheGate(const PtyOptions& options, const std::string& name) {
  PtySession s(options);
  if (!s.WaitFor("Enter your choice, " + name + ": [R]")) {
    ADD_FAILURE() << "no gate\n" << s.ScreenDump();
    return -1;
  }
  s.Type("R");
  return s.WaitExit(15s);
}

// The player is sent home at once: the visit check found the name.
bool RefusedAsAlreadyThere(const PtyOptions& options) {
  PtySession s(options);
  const bool refused = s.WaitFor("You are too scared to try again!");
  if (refused) s.Type(" ");
  EXPECT_EQ(s.WaitExit(15s), 0) << s.ScreenDump();
  return refused;
}

// INSTALL or UNINSTALL from dir, the host directory typed as given (not the IGMX list).
void RunModuleCommand(const std::string& program, const std::string& dir, const std::string& word,
                      const std::string& typed) {
  PtyOptions options;
  options.Argv = {program, word};
  options.Directory = dir;
  PtySession s(options);
  ASSERT_TRUE(s.WaitFor(word == "INSTALL" ? "Is this being added to IGMX?" : "Is this being removed from IGMX?"))
      << s.ScreenDump();
  s.Type("N");
  ASSERT_TRUE(s.WaitFor("Please enter the path to your KAXO directory.")) << s.ScreenDump();
  s.Type(typed + "\r");
  ASSERT_EQ(s.WaitExit(15s), 0) << s.ScreenDump();
  EXPECT_TRUE(s.Screen().Contains(word == "INSTALL" ? "GLMR Installed properly!" : "GLMR uninstalled properly!"))
      << s.ScreenDump();
}

// The rows glmr-mansion shows of a news file, up to the last one that is not empty.
std::vector<std::string> NewsAsShown(const std::string& path) {
  PtySession s(std::vector<std::string>{GLMR_MANSION_BINARY, "news", path});
  EXPECT_EQ(s.WaitExit(10s), 0) << s.ScreenDump();
  std::vector<std::string> rows;
  for (int r = 1; r <= s.Screen().RowCount(); ++r) rows.push_back(s.Screen().Row(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

const std::string kShownSeparator = "`." + std::string(32, ' ') + "-=-=-=-";

// Host and program directories of 70, 120 and 250 characters: every path stays whole.
// A visit reads the player and the drop file and writes them back, with its news and
// the visit list; a failed visit's door-log line names the whole path; INSTALL and
// UNINSTALL change the module list and the news there (the directory typed as the
// sysop can: whole up to the answer's 75 characters, else relative to the program's).
void CheckDeepDirectories(size_t length) {
  HostFixture fx;
  const DeepDirectories deep = MoveDeep(fx, length);
  ASSERT_EQ(deep.Host.size(), length);
  ASSERT_EQ(deep.Prog.size(), length);
  WriteGame(fx);
  fx.WriteInfo(1, LocalDrop("Joe"));
  const std::string record0 = fx.PlayerRecord(0), record2 = fx.PlayerRecord(2);

  {
    PtySession s(VisitOptions(deep.Program, deep.Host));
    ASSERT_TRUE(s.WaitFor("Enter your choice, Joe: [R]")) << s.ScreenDump();
    s.Type("E");
    ASSERT_TRUE(s.WaitFor("Enter your choice, Joe: [F]")) << s.ScreenDump();
    s.Type("F");
    ASSERT_TRUE(s.WaitFor("Skeleton HPs :")) << s.ScreenDump();
    s.Type("R");
    ASSERT_TRUE(s.WaitFor("You ran away like a scared chicken!")) << s.ScreenDump();
    s.Type(" ");
    ASSERT_EQ(s.WaitExit(15s), 0) << s.ScreenDump();
  }
  const std::vector<std::string> drop = SplitCrlf(fx.ReadFile(deep.Host + "/INFO.1").value_or(""));
  ASSERT_EQ(drop.size(), 14u);
  EXPECT_EQ(drop[5], "Joe");
  EXPECT_EQ(drop[1], "2");  // written back
  EXPECT_EQ(fx.ReadFile(deep.Host + "/LOGNOW.TXT").value_or("<missing>"), JoinCrlf({kRunNews, kSeparator}));
  EXPECT_EQ(fx.ReadFile(deep.Prog + "/GLMR.DAT").value_or("<missing>"), "Joe\r\n");
  EXPECT_EQ(fx.PlayerRecord(0), record0);
  EXPECT_EQ(fx.PlayerRecord(2), record2);
  EXPECT_EQ(fx.ListDir(deep.Host), (std::vector<std::string>{"INFO.1", "LOGNOW.TXT", "PLAYER.DAT"}));
  EXPECT_FALSE(fx.Exists(deep.Prog + "/GLMR.LOG")) << fx.ReadFile(deep.Prog + "/GLMR.LOG").value_or("");

  // A record beyond the player file: the run-time error goes into the door log.
  fx.WriteInfo(1, LocalDrop("Ann", 7));
  {
    PtySession s(VisitOptions(deep.Program, deep.Host));
    EXPECT_EQ(s.WaitExit(15s), 100) << s.ScreenDump();
  }
  const std::vector<std::string> log = SplitCrlf(fx.ReadFile(deep.Prog + "/GLMR.LOG").value_or(""));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(" Runtime error 100 (read " + deep.Host + "/PLAYER.DAT: short read"), std::string::npos)
      << log[0];

  const std::string typed = length <= 75 ? deep.Host : "../h";
  RunModuleCommand(deep.Program, deep.Prog, "INSTALL", typed);
  EXPECT_EQ(fx.ReadFile(deep.Host + "/3RDPARTY.DAT").value_or("<missing>"),
            JoinCrlf({deep.Prog + "/glmr /TKaxo /N* /P" + typed + "/", kName}));
  RunModuleCommand(deep.Program, deep.Prog, "UNINSTALL", typed);
  EXPECT_FALSE(fx.Exists(deep.Host + "/3RDPARTY.DAT"));
  EXPECT_EQ(fx.ReadFile(deep.Host + "/LOGNOW.TXT").value_or("<missing>"),
            JoinCrlf({kRunNews, kSeparator, kInstallNews, kSeparator, kUninstallNews, kSeparator}));
  EXPECT_EQ(fx.ListDir(deep.Host), (std::vector<std::string>{"INFO.1", "LOGNOW.TXT", "PLAYER.DAT"}));
  EXPECT_EQ(fx.ListDir(deep.Prog), (std::vector<std::string>{"GHOST.DAT", "GLMR.DAT", "GLMR.LOG", "MANSION.DAT", "glmr"}));
}

TEST(HostFilesE2e, DeepDirectoriesKeepEveryPathWhole) {
  for (size_t length : {70, 120, 250}) {
    SCOPED_TRACE("directories of " + std::to_string(length) + " characters");
    CheckDeepDirectories(length);
  }
}

// Node 12 beside node 1 in a host directory of 72 characters: node 12 plays the player
// of INFO.12 and writes that file back; node 1's file is not touched.
TEST(HostFilesE2e, NodeTwelveBesideNodeOneKeepsToItsOwnDropFile) {
  HostFixture fx;
  const DeepDirectories deep = MoveDeep(fx, 72);
  WriteGame(fx);
  fx.WriteInfo(1, LocalDrop("Amy", 0));
  fx.WriteInfo(12, LocalDrop("Zed", 2));
  const std::string node1 = fx.ReadFile(deep.Host + "/INFO.1").value_or("");
  EXPECT_EQ(TurnBackAtTheGate(VisitOptions(deep.Program, deep.Host, 12), "Zed"), 0);
  EXPECT_EQ(fx.ReadFile(deep.Host + "/INFO.1").value_or(""), node1);
  const std::vector<std::string> drop = SplitCrlf(fx.ReadFile(deep.Host + "/INFO.12").value_or(""));
  ASSERT_EQ(drop.size(), 14u);
  EXPECT_EQ(drop[0], "2");
  EXPECT_EQ(drop[1], "2");  // written back
  EXPECT_EQ(fx.ReadFile(deep.Prog + "/GLMR.DAT").value_or("<missing>"), "Zed\r\n");
}

struct FileEnding {
  const char* Name;
  const char* Ending;  // after the file's last text
  bool Empty;          // the file is empty instead
};

// Each of the module's appends on text files as DOS programs and sysops' editors leave
// them: the visit list, the module list, the news and the door log each get their new
// lines as lines of their own, and the code that reads the file sees them.
void CheckAppends(const FileEnding& c) {
  HostFixture fx;
  WriteGame(fx);
  auto before = [&](const std::string& text) { return c.Empty ? std::string() : text + c.Ending; };
  fx.WriteFile(fx.Prog("GLMR.DAT"), before("Amy"));
  fx.WriteFile(fx.Host("3RDPARTY.DAT"), before("/bbs/other/door /N*\r\n`2Other Door"));
  fx.WriteFile(fx.Host("LOGNOW.TXT"), before("  Old news"));
  fx.WriteFile(fx.Prog("GLMR.LOG"), before("> 24-Dec 10:00:00 Other line"));
  const std::vector<std::string> oldList =
      c.Empty ? std::vector<std::string>{} : std::vector<std::string>{"/bbs/other/door /N*", "`2Other Door"};
  const std::vector<std::string> oldNews = c.Empty ? std::vector<std::string>{} : std::vector<std::string>{"  Old news"};

  // The module list and the news: INSTALL appends to both.
  RunModuleCommand(fx.Program(), fx.ProgDir(), "INSTALL", fx.HostDir());
  std::vector<std::string> list = oldList;
  list.push_back(fx.ProgDir() + "/glmr /TKaxo /N* /P" + fx.HostDir() + "/");
  list.push_back(kName);
  EXPECT_EQ(fx.ReadFile(fx.Host("3RDPARTY.DAT")).value_or("<missing>"), JoinCrlf(list));
  std::vector<std::string> news = oldNews;
  news.push_back(kInstallNews);
  news.push_back(kSeparator);
  EXPECT_EQ(fx.ReadFile(fx.Host("LOGNOW.TXT")).value_or("<missing>"), JoinCrlf(news));

  // The visit list: Joe's name is added, and the visit check then finds his and Amy's.
  fx.WriteInfo(1, LocalDrop("Joe"));
  EXPECT_EQ(TurnBackAtTheGate(VisitOptions(fx.Program(), fx.HostDir()), "Joe"), 0);
  EXPECT_EQ(fx.ReadFile(fx.Prog("GLMR.DAT")).value_or("<missing>"),
            c.Empty ? "Joe\r\n" : "Amy\r\nJoe\r\n");
  fx.WriteInfo(1, LocalDrop("Joe"));
  EXPECT_TRUE(RefusedAsAlreadyThere(VisitOptions(fx.Program(), fx.HostDir()))) << "Joe again";
  if (!c.Empty) {
    fx.WriteInfo(1, LocalDrop("Amy"));
    EXPECT_TRUE(RefusedAsAlreadyThere(VisitOptions(fx.Program(), fx.HostDir()))) << "Amy again";
  }

  // UNINSTALL reads the module list back: only its own two lines go.
  RunModuleCommand(fx.Program(), fx.ProgDir(), "UNINSTALL", fx.HostDir());
  if (c.Empty) {
    EXPECT_FALSE(fx.Exists(fx.Host("3RDPARTY.DAT")));
  } else {
    EXPECT_EQ(fx.ReadFile(fx.Host("3RDPARTY.DAT")).value_or("<missing>"), JoinCrlf(oldList));
  }
  // The news as the game's news viewer shows it: each item on a row of its own.
  std::vector<std::string> shown = oldNews;
  for (const char* item : {"    A Gloomry Mansion was found deep in the forest", "    The Gloomry Mansion was destroyed today."}) {
    shown.push_back(item);
    shown.push_back(kShownSeparator);
  }
  EXPECT_EQ(NewsAsShown(fx.Host("LOGNOW.TXT")), shown)
      << fx.ReadFile(fx.Host("LOGNOW.TXT")).value_or("");

  // The door log: a failed visit's line follows the sysop's last line.
  fx.WriteInfo(1, LocalDrop("Ann", 7));
  {
    PtySession s(VisitOptions(fx.Program(), fx.HostDir()));
    EXPECT_EQ(s.WaitExit(15s), 100) << s.ScreenDump();
  }
  const std::vector<std::string> log = SplitCrlf(fx.ReadFile(fx.Prog("GLMR.LOG")).value_or(""));
  ASSERT_EQ(log.size(), c.Empty ? 1u : 2u) << fx.ReadFile(fx.Prog("GLMR.LOG")).value_or("");
  if (!c.Empty) {
    EXPECT_EQ(log[0], "> 24-Dec 10:00:00 Other line");
  }
  EXPECT_EQ(log.back().rfind("> ", 0), 0u) << log.back();
  EXPECT_NE(log.back().find(" Runtime error 100 ("), std::string::npos) << log.back();
}

TEST(HostFilesE2e, AppendsKeepLinesWholeHoweverTheFileEnds) {
  const FileEnding cases[] = {
      {"ordinary", "\r\n", false},
      {"no last line end", "", false},
      {"Ctrl-Z", "\r\n\x1a", false},
      {"Ctrl-Z after a last line without its end", "\x1a", false},
      {"empty", "", true},
  };
  for (const FileEnding& c : cases) {
    SCOPED_TRACE(c.Name);
    CheckAppends(c);
  }
}


// Eight nodes turn back at the gate at the same moment, the visit list ending in a
// Ctrl-Z: every name arrives as a line of its own before the end of the text.
TEST(HostFilesE2e, NodesAppendingAtOnceToAListEndingInCtrlZ) {
  constexpr int kNodes = 8;
  HostFixture fx;
  WriteGame(fx);
  fx.MakePlayerFile(kNodes);
  fx.WriteFile(fx.Prog("GLMR.DAT"), "Amy\r\n\x1a");
  std::vector<std::unique_ptr<PtySession>> nodes;
  std::vector<std::string> names;
  for (int node = 1; node <= kNodes; ++node) {
    names.push_back("Node" + std::string(1, char('a' + node)));
    fx.WriteInfo(node, LocalDrop(names.back(), node - 1));
    nodes.push_back(std::make_unique<PtySession>(VisitOptions(fx.Program(), fx.HostDir(), node)));
  }
  for (int i = 0; i < kNodes; ++i)
    ASSERT_TRUE(nodes[i]->WaitFor("Enter your choice, " + names[i] + ": [R]")) << nodes[i]->ScreenDump();
  for (auto& node : nodes) node->Type("R");
  for (auto& node : nodes) EXPECT_EQ(node->WaitExit(15s), 0) << node->ScreenDump();
  const std::string list = fx.ReadFile(fx.Prog("GLMR.DAT")).value_or("");
  EXPECT_EQ(list.find('\x1a'), std::string::npos) << list;
  std::vector<std::string> lines = SplitCrlf(list.substr(0, list.find('\x1a')));
  std::sort(lines.begin(), lines.end());
  names.push_back("Amy");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(lines, names) << list;
}
}  // namespace
