// INSTALL and UNINSTALL driven on the real binary as a sysop would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/without_root.h"

using namespace std::chrono_literals;

namespace {

// The second line of each entry in the module list, and part of the news text. The tests compare
// it byte for byte, so the backtick codes belong to the expected value.
const std::string kName = "`7Gloomry `3Mansion";
// Follows each news line as a line of its own. The 32 spaces are part of the exact comparison of
// LOGNOW.TXT.
const std::string kSeparator = "`." + std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-";

// A sysop's answers: the IGMX question, then each directory prompt's answer.
struct SysopRun {
  std::string Word;                 // INSTALL or UNINSTALL
  std::string StartDir;             // the directory the sysop starts the program from
  char Igmx = 'N';
  std::vector<std::string> Typed;   // one answer per directory prompt
  // Drive sets this at its very end, so a run that stopped at a failed step keeps -2 and the
  // caller's check against 0 fails too.
  int Status = -2;
  std::string Screen;
};

// Answers the questions of one run and leaves its exit status and last screen in run. The ASSERT
// macros need a void function and return from Drive alone, so a caller has to check Status before
// it looks at any file.
void Drive(const HostFixture& fx, SysopRun& run) {
  PtyOptions options;
  options.Argv = {fx.Program(), run.Word};
  options.Directory = run.StartDir;
  PtySession session(options);
  // The match is exact: a Word other than upper-case INSTALL waits for the removal question.
  const char* question = run.Word == "INSTALL" ? "Is this being added to IGMX?"
                                               : "Is this being removed from IGMX?";
  ASSERT_TRUE(session.WaitFor(question)) << session.ScreenDump();
  session.Type(std::string(1, run.Igmx));
  // In the order the program asks, with the host directory first even when the answer was Y. Typed
  // is indexed in step with this array, so it may hold two answers at most.
  const char* names[] = {"KAXO", "IGMX"};
  for (size_t i = 0; i < run.Typed.size(); ++i) {
    const std::string prompt = std::string("Please enter the path to your ") + names[i] + " directory.";
    // Searching from the bottom matters at the second step: the first prompt may still be on the
    // screen, and while it is the lowest one the wait goes on. A plain search of the whole screen
    // could not tell which question is open.
    ASSERT_TRUE(session.WaitFor([&](const VtermScreen& s) {
      // The prompt of this step: the last one on the screen so far.
      for (int r = s.RowCount(); r >= 1; --r) {
        const std::string row = s.Row(r);
        if (row.find("Please enter the path to your ") != std::string::npos)
          return row.find(prompt) != std::string::npos;
      }
      return false;
    })) << session.ScreenDump();
    ASSERT_TRUE(session.Screen().Contains("Leave blank to EXIT the program.")) << session.ScreenDump();
    // A directory answer is ended with Enter, while the IGMX question above is answered by a
    // single key.
    session.Type(run.Typed[i] + "\r");
  }
  // The screen is taken after the exit, so that it holds the closing messages the tests look for.
  run.Status = session.WaitExit(15s);
  run.Screen = session.ScreenDump();
}

// The command line expected in the list. It names the directory the program was started from, not
// the one the binary lies in: "/a" and "/h" give "/a/glmr /TKaxo /N* /P/h/". The closing slash is
// added here, so hostDir must come without one.
std::string EntryLine(const std::string& startDir, const std::string& hostDir) {
  return startDir + "/glmr /TKaxo /N* /P" + hostDir + "/";
}

TEST(ModuleListE2e, InstallWritesTheEntryAndTheNews) {
  struct Case {
    const char* Name;
    std::optional<std::string> Before;  // host/3RDPARTY.DAT before
    bool TypeSlash;                     // the host directory typed with its "/"
    int Installs;
  };
  const Case cases[] = {
      {"new list", std::nullopt, true, 1},
      {"existing list", JoinCrlf({"/bbs/other/door /N*", "`2Other Door"}), true, 1},
      {"typed without the slash", std::nullopt, false, 1},
      {"twice", std::nullopt, true, 2},
  };
  for (const Case& c : cases) {
    HostFixture fx;
    // With nullopt no list is written, so INSTALL has to create it.
    if (c.Before) fx.WriteFile(fx.Host("3RDPARTY.DAT"), *c.Before);
    for (int i = 0; i < c.Installs; ++i) {
      SysopRun run{"INSTALL", fx.ProgDir(), 'N', {fx.HostDir() + (c.TypeSlash ? "/" : "")}};
      Drive(fx, run);
      ASSERT_EQ(run.Status, 0) << c.Name << "\n" << run.Screen;
      EXPECT_NE(run.Screen.find("GLMR Installed properly!"), std::string::npos) << c.Name << run.Screen;
    }
    // Earlier lines must stay in front, and a second install appends a second copy instead of
    // replacing the first: "twice" expects four lines, the entry and its name two times over.
    std::string expected = c.Before.value_or("");
    for (int i = 0; i < c.Installs; ++i) expected += JoinCrlf({EntryLine(fx.ProgDir(), fx.HostDir()), kName});
    EXPECT_EQ(fx.ReadFile(fx.Host("3RDPARTY.DAT")).value_or("<missing>"), expected) << c.Name;

    std::string news;
    for (int i = 0; i < c.Installs; ++i)
      news += JoinCrlf({"  `2  A `7Gloomry `3Mansion `2was found deep in the forest", kSeparator});
    EXPECT_EQ(fx.ReadFile(fx.Host("LOGNOW.TXT")).value_or("<missing>"), news) << c.Name;
    // The program is started from its own directory here, so news written to a relative path would
    // land in this place.
    EXPECT_FALSE(fx.Exists(fx.Prog("LOGNOW.TXT"))) << c.Name;
  }
}

TEST(ModuleListE2e, InstallIntoTheIgmxList) {
  HostFixture fx;
  const std::string igmx = fx.Root() + "/igmx";
  std::filesystem::create_directory(igmx);
  // Y brings a second prompt, hence two answers.
  SysopRun run{"INSTALL", fx.ProgDir(), 'Y', {fx.HostDir(), igmx}};
  Drive(fx, run);
  ASSERT_EQ(run.Status, 0) << run.Screen;
  // The entry sits in the IGMX list, yet its /P still names the host directory given at the first
  // prompt.
  EXPECT_EQ(fx.ReadFile(igmx + "/3RDPARTY.IGX").value_or("<missing>"),
            JoinCrlf({EntryLine(fx.ProgDir(), fx.HostDir()), kName}));
  EXPECT_FALSE(fx.Exists(fx.Host("3RDPARTY.DAT")));
  EXPECT_TRUE(fx.Exists(fx.Host("LOGNOW.TXT")));
  EXPECT_FALSE(fx.Exists(igmx + "/LOGNOW.TXT"));
}

TEST(ModuleListE2e, BlankAnswerEndsAndWritesNothing) {
  const struct {
    char Igmx;
    // The blank answer comes at the first prompt, at the second after a good first one, and as
    // three spaces, which must count as blank too.
    std::vector<std::string> Typed;
  } cases[] = {{'N', {""}}, {'Y', {"HOSTDIR", ""}}, {'Y', {"   "}}};
  for (const std::string word : {"INSTALL", "UNINSTALL"}) {
    for (const auto& c : cases) {
      HostFixture fx;
      std::vector<std::string> typed = c.Typed;
      // The host path exists only once the fixture does, so the table holds a marker that is
      // replaced for each case.
      for (std::string& t : typed)
        if (t == "HOSTDIR") t = fx.HostDir();
      SysopRun run{word, fx.ProgDir(), c.Igmx, typed};
      Drive(fx, run);
      EXPECT_EQ(run.Status, 0) << word << run.Screen;
      EXPECT_TRUE(fx.ListDir(fx.HostDir()).empty()) << word;
      EXPECT_EQ(run.Screen.find("properly!"), std::string::npos) << word << run.Screen;
    }
  }
}

// Starts from a hand-written list, so that copies, neighbours and foreign entries can be placed
// freely, then compares what is left.
TEST(ModuleListE2e, UninstallRemovesOnlyTheEntrysLines) {
  struct Case {
    const char* Name;
    bool FromOtherDir;  // the entry was installed from another start-up directory
    std::vector<std::string> Before;
    std::optional<std::vector<std::string>> After;  // nullopt: the list is deleted
  };
  // Stands for the entry line, whose paths are known only after the fixture is made.
  const std::string ours = "@OURS@";
  const std::string oldEntry = "/elsewhere/glmr /TKaxo /N* /P/somewhere/";
  // The entry line and the name line are matched separately. In the third case oldEntry differs
  // from the line built for this start directory and stays, while the name line below it is
  // removed, which leaves two of three lines.
  const Case cases[] = {
      {"only this entry", false, {ours, kName}, std::nullopt},
      {"other modules around two copies", false,
       {"/bbs/a /N*", "`2A", ours, kName, "/bbs/b /N*", "`2B", ours, kName, "/bbs/c"},
       std::vector<std::string>{"/bbs/a /N*", "`2A", "/bbs/b /N*", "`2B", "/bbs/c"}},
      {"installed from another directory", true, {"/bbs/a", oldEntry, kName},
       std::vector<std::string>{"/bbs/a", oldEntry}},
      {"a long line of another module kept whole", false,
       {std::string(300, 'z'), ours, kName}, std::vector<std::string>{std::string(300, 'z')}},
  };
  for (const Case& c : cases) {
    HostFixture fx;
    std::vector<std::string> before = c.Before;
    for (std::string& line : before)
      if (line == ours) line = EntryLine(fx.ProgDir(), fx.HostDir());
    fx.WriteFile(fx.Host("3RDPARTY.DAT"), JoinCrlf(before));
    SysopRun run{"UNINSTALL", fx.ProgDir(), 'N', {fx.HostDir()}};
    Drive(fx, run);
    ASSERT_EQ(run.Status, 0) << c.Name << run.Screen;
    EXPECT_NE(run.Screen.find("GLMR uninstalled properly!"), std::string::npos) << c.Name << run.Screen;
    // When lines remain, they pass through 3RDPARTY.XXX in the host directory and the screen
    // reports the copying. When none remain, the list must be gone, not left empty.
    if (c.After) {
      EXPECT_EQ(fx.ReadFile(fx.Host("3RDPARTY.DAT")).value_or("<missing>"), JoinCrlf(*c.After)) << c.Name;
      EXPECT_NE(run.Screen.find("Copying " + fx.HostDir() + "/3RDPARTY.XXX"), std::string::npos)
          << c.Name << run.Screen;
    } else {
      EXPECT_FALSE(fx.Exists(fx.Host("3RDPARTY.DAT"))) << c.Name;
    }
    // The work file may not stay behind in either directory, whichever way the run ended.
    EXPECT_FALSE(fx.Exists(fx.Host("3RDPARTY.XXX"))) << c.Name;
    EXPECT_FALSE(fx.Exists(fx.Prog("3RDPARTY.XXX"))) << c.Name;
    EXPECT_EQ(fx.ReadFile(fx.Host("LOGNOW.TXT")).value_or("<missing>"),
              JoinCrlf({"  `2  The `7Gloomry `3Mansion `2was destroyed today.", kSeparator}))
        << c.Name;
  }
}

// The same rule as the table's third case, but with an entry that INSTALL itself wrote.
TEST(ModuleListE2e, UninstallAfterInstallFromAnotherDirectoryLeavesTheCommandLine) {
  HostFixture fx;
  std::filesystem::create_directory(fx.Root() + "/first");
  // Both runs use the same binary; the start directory alone makes the two entry lines differ.
  SysopRun install{"INSTALL", fx.Root() + "/first", 'N', {fx.HostDir()}};
  Drive(fx, install);
  ASSERT_EQ(install.Status, 0) << install.Screen;
  SysopRun uninstall{"UNINSTALL", fx.ProgDir(), 'N', {fx.HostDir()}};
  Drive(fx, uninstall);
  ASSERT_EQ(uninstall.Status, 0) << uninstall.Screen;
  EXPECT_EQ(fx.ReadFile(fx.Host("3RDPARTY.DAT")).value_or("<missing>"),
            JoinCrlf({EntryLine(fx.Root() + "/first", fx.HostDir())}));
}

// A module list that is a link to where the host keeps it: INSTALL and UNINSTALL
// change that file, and the link stays.
TEST(ModuleListE2e, ListReachedThroughALinkIsChangedWhereItLeads) {
  HostFixture fx;
  std::filesystem::create_directory(fx.Root() + "/lists");
  const std::string real = fx.Root() + "/lists/kaxo.lst";
  const std::string other = JoinCrlf({"/bbs/other/door /N*", "`2Other Door"});
  fx.WriteFile(real, other);
  // A relative target is resolved from the directory that holds the link, so it climbs out of the
  // host directory first.
  std::filesystem::create_symlink("../lists/kaxo.lst", fx.Host("3RDPARTY.DAT"));
  SysopRun install{"INSTALL", fx.ProgDir(), 'N', {fx.HostDir()}};
  Drive(fx, install);
  ASSERT_EQ(install.Status, 0) << install.Screen;
  EXPECT_EQ(fx.ReadFile(real).value_or("<missing>"),
            other + JoinCrlf({EntryLine(fx.ProgDir(), fx.HostDir()), kName}));
  SysopRun uninstall{"UNINSTALL", fx.ProgDir(), 'N', {fx.HostDir()}};
  Drive(fx, uninstall);
  ASSERT_EQ(uninstall.Status, 0) << uninstall.Screen;
  // Renaming a new file over the list's path would replace the link with a plain file and leave
  // the real list unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(fx.Host("3RDPARTY.DAT")));
  EXPECT_EQ(fx.ReadFile(real).value_or("<missing>"), other);
  // A work file left beside the real list would show up here.
  EXPECT_EQ(fx.ListDir(fx.Root() + "/lists"), std::vector<std::string>{"kaxo.lst"});
}

// The list rewritten without the entry keeps its mode and group, so that a host
// reading it as another user of that group still can.
TEST(ModuleListE2e, UninstallKeepsTheListsModeAndGroup) {
  const gid_t group = OtherGroupForFiles();
  // Without a second group the file could only carry the user's usual one, and a lost group would
  // go unnoticed.
  if (group == gid_t(-1)) GTEST_SKIP() << "this user has no second group to give a file";
  HostFixture fx;
  const std::string other = JoinCrlf({"/bbs/other/door /N*", "`2Other Door"});
  fx.WriteFile(fx.Host("3RDPARTY.DAT"), other);
  SysopRun install{"INSTALL", fx.ProgDir(), 'N', {fx.HostDir()}};
  Drive(fx, install);
  ASSERT_EQ(install.Status, 0) << install.Screen;
  // Set between the two runs, so the comparison below measures the rewriting by UNINSTALL alone.
  ASSERT_TRUE(SetGroupAndMode(fx.Host("3RDPARTY.DAT"), group, 0640));
  const std::string before = GroupAndMode(fx.Host("3RDPARTY.DAT"));
  SysopRun uninstall{"UNINSTALL", fx.ProgDir(), 'N', {fx.HostDir()}};
  Drive(fx, uninstall);
  ASSERT_EQ(uninstall.Status, 0) << uninstall.Screen;
  EXPECT_EQ(fx.ReadFile(fx.Host("3RDPARTY.DAT")).value_or("<missing>"), other);
  EXPECT_EQ(GroupAndMode(fx.Host("3RDPARTY.DAT")), before);
}

TEST(ModuleListE2e, UninstallOfAMissingListEndsWithTheMessage) {
  HostFixture fx;
  PtyOptions options;
  // The lower-case word must work like the upper-case one.
  options.Argv = {fx.Program(), "uninstall"};
  options.Directory = fx.ProgDir();
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor("Is this being removed from IGMX?")) << session.ScreenDump();
  session.Type("N");
  ASSERT_TRUE(session.WaitFor("Please enter the path to your KAXO directory.")) << session.ScreenDump();
  session.Type(fx.HostDir() + "\r");
  // Awaited while the program still runs, which is why the steps are written out here instead of
  // going through Drive.
  ASSERT_TRUE(session.WaitFor("The PATH was ** NOT ** found!!!")) << session.ScreenDump();
  // The message's 3 seconds are checked on the kit's clock in the module list's own tests.
  EXPECT_EQ(session.WaitExit(15s), 0);
  EXPECT_FALSE(session.Screen().Contains("uninstalled properly")) << session.ScreenDump();
  EXPECT_TRUE(fx.ListDir(fx.HostDir()).empty()) << "list not created, no news";
}

}  // namespace
