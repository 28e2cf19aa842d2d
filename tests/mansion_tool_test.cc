// The glmr-mansion program, run as a separate process as a sysop runs it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/mansion_text.h"
#include "host/player_record.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/without_root.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int Status = -1;  // exit status, -1 when it did not exit normally
  std::string Out, Err;
};

class MansionTool : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.File(name); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Dir(const std::string& name) const {
    fs::create_directories(Path(name));
    return Path(name);
  }

  // Runs the tool with its output in files, standard input empty, and the environment
  // changed by NAME=VALUE entries.
  ToolRun Run(std::vector<std::string> args, const std::vector<std::string>& environment = {}) const {
    const std::string out = Path(".out"), err = Path(".err");
    pid_t pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0) _exit(120);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
      std::vector<char*> argv;
      std::string program = GLMR_MANSION_BINARY;
      argv.push_back(program.data());
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = Read(out);
    run.Err = Read(err);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  std::string StarterPath() const { return std::string(GLMR_SOURCE_DIR) + "/mansion/starter.txt"; }

  ScratchDir scratch_{"glmr-tool"};
};

MansionData ParseOrFail(const std::string& text) {
  MansionData data;
  MansionTextError error;
  EXPECT_TRUE(ParseMansionText(text, data, error)) << error.Line << ": " << error.Message;
  return data;
}

TEST_F(MansionTool, ImportExportImportReproducesTheFiles) {
  const std::string a = Dir("a"), b = Dir("b");
  ToolRun imported = Run({"import", StarterPath(), a});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Err, "");
  EXPECT_NE(imported.Out.find("(501 rooms, 23 named)"), std::string::npos) << imported.Out;
  const std::string rooms = Read(a + "/MANSION.DAT"), ghosts = Read(a + "/GHOST.DAT");
  EXPECT_EQ(rooms.size(), 501 * RoomRecordSize);
  EXPECT_EQ(ghosts.size(), 1002 * GhostRecordSize);
  MansionData starter = ParseOrFail(Read(StarterPath()));
  EXPECT_EQ(rooms, EncodeRoomFile(starter));
  EXPECT_EQ(ghosts, EncodeGhostFile(starter));

  ToolRun exported = Run({"export", a});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  EXPECT_EQ(exported.Out, FormatMansionText(starter));
  Write(Path("round.txt"), exported.Out);
  ASSERT_EQ(Run({"import", Path("round.txt"), b}).Status, 0);
  EXPECT_EQ(Read(b + "/MANSION.DAT"), rooms);
  EXPECT_EQ(Read(b + "/GHOST.DAT"), ghosts);
}

// Files replaced by an import keep their mode and group, for a door run as another
// user of that group.
TEST_F(MansionTool, ImportKeepsTheModeAndGroupOfTheFilesItReplaces) {
  const gid_t group = OtherGroupForFiles();
  if (group == gid_t(-1)) GTEST_SKIP() << "this user has no second group to give a file";
  const std::string dir = Dir("d");
  ASSERT_EQ(Run({"import", StarterPath(), dir}).Status, 0);
  for (const char* name : {"/MANSION.DAT", "/GHOST.DAT"}) ASSERT_TRUE(SetGroupAndMode(dir + name, group, 0640));
  const std::string before = GroupAndMode(dir + "/MANSION.DAT");
  ToolRun again = Run({"import", StarterPath(), dir});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(GroupAndMode(dir + "/MANSION.DAT"), before);
  EXPECT_EQ(GroupAndMode(dir + "/GHOST.DAT"), before);
}

TEST_F(MansionTool, EdgeFilesSurviveExportAndImport) {
  MansionData data;
  data.RoomSlots = 640;
  data.GhostSlots = 1003;
  std::string every;
  for (int c = 1; c < 256; ++c) every += char(c);
  data.Rooms[0].Name = "zero";
  data.Rooms[1].Name = every.substr(0, 40);
  for (size_t i = 0; i < 6; ++i) data.Rooms[1].Description[i] = every.substr(40 + 35 * i, 80);
  data.Rooms[1].Exit = {639, 1, 2, 0, 0, 639};
  data.Rooms[639].Description[3] = " \\ ";
  data.Ghosts[1002] = GhostRecord{"\"last\"", 255, -32768};
  data.Ghosts[1] = GhostRecord{"", 0, 32767};
  const std::string src = Dir("src"), dst = Dir("dst");
  // Lower-case names, as DOS files copied over often arrive.
  Write(src + "/mansion.dat", EncodeRoomFile(data));
  Write(src + "/ghost.dat", EncodeGhostFile(data));
  ToolRun exported = Run({"export", src, Path("m.txt")});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  EXPECT_EQ(exported.Out, "");
  Write(dst + "/Mansion.Dat", "old");
  ToolRun imported = Run({"import", Path("m.txt"), dst});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(Read(dst + "/Mansion.Dat"), EncodeRoomFile(data)) << "the existing file is replaced";
  EXPECT_FALSE(fs::exists(dst + "/MANSION.DAT"));
  EXPECT_EQ(Read(dst + "/GHOST.DAT"), EncodeGhostFile(data));
  EXPECT_EQ(Read(dst + "/Mansion.Dat").size(), 640 * RoomRecordSize);
}

TEST_F(MansionTool, BadImportNamesFileAndLineAndWritesNothing) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[room 1]\nname = The Longest Corridor In The Whole Mansion!\n", "bad.txt:2: room name is 42 characters long; at most 40"},
      {"[room 1]\nline = x\n[room 2]\nline = "
       "123456789012345678901234567890123456789012345678901234567890123456789012345678901\n",
       "bad.txt:4: description line 1 is 81 characters long; at most 80"},
      {"[room 1]\nname = Hall\nnorth = 501\n", "bad.txt:3: exit north = 501 is outside 0..500"},
      {"[ghost 3]\ngift = 300\n", "bad.txt:2: gift = 300 is outside 0..255"},
      {"[ghost 3]\ntimes = 40000\n", "bad.txt:2: times = 40000 is outside -32768..32767"},
      {"[room 1]\nname = Hall\n[ghost 1002]\n", "bad.txt:3: ghost 1002 is outside 0..1001"},
  };
  const std::string dir = Dir("prog");
  const std::string keep = Dir("keep");
  Write(keep + "/MANSION.DAT", "rooms before");
  Write(keep + "/GHOST.DAT", "ghosts before");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(Path("bad.txt"), std::string("# a comment\n") + c.text);
    for (const std::string& target : {dir, keep}) {
      ToolRun run = Run({"import", Path("bad.txt"), target});
      EXPECT_EQ(run.Status, 1);
      // The comment line in front moves every line number down by one.
      std::string expected = c.message;
      size_t colon = expected.find(':');
      int line = std::stoi(expected.substr(colon + 1));
      expected = Path("bad.txt") + ":" + std::to_string(line + 1) + expected.substr(expected.find(':', colon + 1));
      EXPECT_NE(run.Err.find(expected), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find("Nothing was written."), std::string::npos);
      EXPECT_EQ(run.Out, "");
    }
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(Read(keep + "/MANSION.DAT"), "rooms before");
    EXPECT_EQ(Read(keep + "/GHOST.DAT"), "ghosts before");
    ToolRun check = Run({"check", Path("bad.txt")});
    EXPECT_EQ(check.Status, 1);
  }
}

TEST_F(MansionTool, UsageAndMissingFiles) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const std::string empty = Dir("empty"), half = Dir("half");
  Write(half + "/MANSION.DAT", std::string(501 * RoomRecordSize, '\0'));
  const Case cases[] = {
      {{}, 2, "Usage: glmr-mansion"},
      {{"explode"}, 2, "unknown command 'explode'"},
      {{"import", StarterPath()}, 2, "import takes FILE and DIR"},
      {{"export"}, 2, "export takes DIR"},
      {{"import", StarterPath(), Path("nowhere")}, 1, "nowhere: no such directory; nothing was written"},
      {{"import", Path("none.txt"), empty}, 1, "none.txt: No such file or directory"},
      {{"export", empty}, 1, "empty/MANSION.DAT: No such file or directory"},
      {{"export", half}, 1, "half/GHOST.DAT: No such file or directory"},
      {{"player", Path("none.dat"), "0"}, 1, "none.dat: No such file or directory"},
      {{"player", Path("x.dat"), "-1"}, 2, "'-1' is no record number"},
      {{"player", Path("x.dat"), "65536"}, 2, "'65536' is no record number"},
      {{"player", Path("x.dat")}, 2, "player takes FILE and a record number N"},
      {{"player", Path("x.dat"), "0", "--since"}, 2, "--since needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + std::to_string(c.args.size()));
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.Status, c.status);
    EXPECT_NE(run.Err.find(c.err), std::string::npos) << run.Err;
  }
  EXPECT_TRUE(fs::is_empty(empty));
  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("import FILE DIR"), std::string::npos);
  EXPECT_NE(help.Out.find("player FILE N [--since OLD]"), std::string::npos);
}

TEST_F(MansionTool, VersionAndHelpWords) {
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, std::string("glmr-mansion ") + GLMR_VERSION + "\n");
  EXPECT_EQ(version.Err, "");
  for (const char* word : {"--help", "-h", "help"}) {
    ToolRun help = Run({word});
    EXPECT_EQ(help.Status, 0) << word;
    EXPECT_EQ(help.Out.rfind("Usage: glmr-mansion COMMAND", 0), 0u) << word;
    EXPECT_NE(help.Out.find("--version"), std::string::npos) << word;
  }
  EXPECT_EQ(Run({"--versions"}).Status, 2);
}

// A mansion with a room no walk reaches, a one-way exit out of it and a colour-coded name.
const char kMapMansion[] =
    "[room 1]\nname = `8The Hall\nnorth = 2\nup = 2\n[room 2]\nname = Attic\nsouth = 1\n"
    "[room 3]\nname = Lost Room\nwest = 1\n";

TEST_F(MansionTool, MapGivesTheRoomsAsADotGraph) {
  const std::string dir = Dir("m");
  Write(Path("m.txt"), kMapMansion);
  ASSERT_EQ(Run({"import", Path("m.txt"), dir}).Status, 0);
  fs::remove(dir + "/GHOST.DAT");  // the map needs the rooms only
  ToolRun map = Run({"map", dir});
  EXPECT_EQ(map.Status, 0) << map.Err;
  // Drawn with the positions kept; the passage one line, the other exits arrows.
  for (const char* line :
       {"digraph mansion {\n  layout=neato;\n", "    1 [label=\"1: The Hall\", pos=\"", "    2 [label=\"2: Attic\", pos=\"",
        "    3 [label=\"3: Lost Room\", class=\"unreachable\", style=dashed, pos=\"", "  1 -> 2 [label=\"N/S\", dir=both,",
        "  1 -> 2 [label=\"U\", pos=\"e,", "  3 -> 1 [label=\"W\", pos=\"e,", "  subgraph cluster_unreachable {\n"})
    EXPECT_NE(map.Out.find(line), std::string::npos) << line << "\n" << map.Out;
  EXPECT_EQ(map.Out.find(" -> 1 [label=\"S\""), std::string::npos) << "the way back is on the passage's line";

  // The starter mansion: every room and exit, none unreachable.
  const std::string starter = Dir("starter");
  ASSERT_EQ(Run({"import", StarterPath(), starter}).Status, 0);
  ToolRun whole = Run({"map", starter});
  EXPECT_EQ(whole.Status, 0);
  for (const char* line : {"    1 [label=\"1: The Entrance Hall\", pos=", "    8 [label=\"8: The Cellar Stairs\", pos=",
                           "  1 -> 2 [label=\"N/S\", dir=both", "  7 -> 8 [label=\"D/U\", dir=both",
                           "  6 -> 12 [label=\"D/U\", dir=both"})
    EXPECT_NE(whole.Out.find(line), std::string::npos) << line;
  EXPECT_EQ(whole.Out.find("unreachable"), std::string::npos);

  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* Err;
  } wrong[] = {
      {{"map"}, 2, "map takes DIR and an optional --svg FILE"},
      {{"map", dir, "--svg"}, 2, "--svg needs the FILE to write"},
      {{"map", dir, dir}, 2, "map takes DIR"},
      {{"map", Path("nowhere")}, 1, "nowhere: no such directory"},
      {{"map", Dir("empty")}, 1, "empty/MANSION.DAT: No such file or directory"},
  };
  for (const auto& c : wrong) {
    ToolRun run = Run(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Err;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
  }
}

TEST_F(MansionTool, MapAsSvgThroughGraphviz) {
  const std::string dir = Dir("m");
  Write(Path("m.txt"), kMapMansion);
  ASSERT_EQ(Run({"import", Path("m.txt"), dir}).Status, 0);

  // Without Graphviz on PATH: a clear message and no file.
  ToolRun missing = Run({"map", dir, "--svg", Path("none.svg")}, {"PATH=" + Dir("no-programs")});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("Graphviz's dot program, which is not installed"), std::string::npos) << missing.Err;
  EXPECT_NE(missing.Err.find("apt-get install graphviz"), std::string::npos) << missing.Err;
  EXPECT_FALSE(fs::exists(Path("none.svg")));
  // A dot that cannot run its program (exit status 127, as a shell gives it) is not installed either.
  const std::string broken = Dir("broken");
  Write(broken + "/dot", "#!/bin/sh\nexec /nonexistent/graphviz/dot \"$@\"\n");
  fs::permissions(broken + "/dot", fs::perms::owner_all);
  ToolRun unrunnable = Run({"map", dir, "--svg", Path("none.svg")}, {"PATH=" + broken + ":/usr/bin:/bin"});
  EXPECT_EQ(unrunnable.Status, 1);
  EXPECT_NE(unrunnable.Err.find("Graphviz's dot program, which is not installed (the dot on PATH could not be run, "
                                "exit status 127)"),
            std::string::npos)
      << unrunnable.Err;
  EXPECT_FALSE(fs::exists(Path("none.svg")));

  // A dot that refuses the graph: its failure is reported and nothing is written.
  const std::string fake = Dir("fake");
  Write(fake + "/dot", "#!/bin/sh\nwhile read -r line; do :; done\necho 'syntax error' >&2\nexit 3\n");
  fs::permissions(fake + "/dot", fs::perms::owner_all);
  ToolRun refused = Run({"map", dir, "--svg", Path("bad.svg")}, {"PATH=" + fake});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Err.find("Graphviz could not draw the map: dot ended with exit status 3"), std::string::npos)
      << refused.Err;
  EXPECT_FALSE(fs::exists(Path("bad.svg")));

  if (system("command -v dot >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Graphviz's dot is not installed (./run-tests installs it as root: apt-get install graphviz)";
  ToolRun drawn = Run({"map", dir, "--svg", Path("map.svg")});
  EXPECT_EQ(drawn.Status, 0) << drawn.Err;
  const std::string svg = Read(Path("map.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("class=\"node unreachable\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(">3: Lost Room</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">1: The Hall</text>"), std::string::npos) << svg;
  EXPECT_EQ(drawn.Out, "") << "the SVG goes to the file only";
}

TEST_F(MansionTool, MapOfAFullMansionPassesThroughDotWhole) {
  // 500 rooms with six exits each: the graph and the drawing are both larger than a
  // pipe holds, so feeding dot and reading it must go on side by side.
  std::string text = "rooms = 501\n";
  for (int n = 1; n <= 500; ++n) {
    text += "[room " + std::to_string(n) + "]\nname = Room number " + std::to_string(n) + "\n";
    for (const char* exit : {"north", "south", "east", "west", "up", "down"})
      text += std::string(exit) + " = " + std::to_string((n * 7 + std::string(exit).size() * 13) % 500 + 1) + "\n";
  }
  Write(Path("big.txt"), text);
  const std::string dir = Dir("big");
  ASSERT_EQ(Run({"import", Path("big.txt"), dir}).Status, 0);
  ToolRun dot = Run({"map", dir});
  ASSERT_EQ(dot.Status, 0);
  EXPECT_GT(dot.Out.size(), 64u * 1024);  // a pipe holds 64 KiB

  // A stand-in for dot that gives back what it reads.
  const std::string fake = Dir("echo");
  Write(fake + "/dot", "#!/bin/sh\nexec /bin/cat\n");
  fs::permissions(fake + "/dot", fs::perms::owner_all);
  ToolRun drawn = Run({"map", dir, "--svg", Path("big.svg")}, {"PATH=" + fake});
  EXPECT_EQ(drawn.Status, 0) << drawn.Err;
  EXPECT_EQ(Read(Path("big.svg")), dot.Out);
}

TEST_F(MansionTool, NewsPlainIntoAFileColouredOnATerminal) {
  const std::string news = Path("LOGNOW.TXT");
  Write(news,
        "  Joe `0has beaten the skeleton and entered the `7Gloomry `3Mansion`2.\r\n"
        "`.                                `2-`0=`2-`0=`2-`0=`2-\r\n");
  ToolRun plain = Run({"news", news});
  EXPECT_EQ(plain.Status, 0);
  EXPECT_EQ(plain.Out,
            "  Joe has beaten the skeleton and entered the Gloomry Mansion.\n"
            "`.                                -=-=-=-\n");

  PtyOptions options;
  options.Argv = {GLMR_MANSION_BINARY, "news", news};
  options.Locale = "C.UTF-8";
  PtySession terminal(options);
  ASSERT_EQ(terminal.WaitExit(10s), 0);
  const VtermScreen& screen = terminal.Screen();
  EXPECT_EQ(screen.Row(1), "  Joe has beaten the skeleton and entered the Gloomry Mansion.") << screen.Dump();
  EXPECT_EQ(screen.Row(2), "`.                                -=-=-=-");
  const struct {
    int Row, Column, Foreground;
  } colours[] = {{1, 6, 7}, {1, 7, 10}, {1, 47, 7}, {1, 55, 3}, {1, 62, 2}, {2, 35, 2}, {2, 36, 10}, {2, 41, 2}};
  for (const auto& c : colours)
    EXPECT_EQ(screen.Cell(c.Row, c.Column).Foreground, c.Foreground) << c.Row << "," << c.Column;
  EXPECT_EQ(screen.Cell(1, 7).Text, "h");
  EXPECT_EQ(screen.Cell(2, 41).Text, "-");

  ToolRun missing = Run({"news", Path("none.txt")});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("none.txt: No such file or directory"), std::string::npos);
  EXPECT_EQ(Run({"news"}).Status, 2);
}

TEST_F(MansionTool, ExportWarnsOfValuesImportRefuses) {
  MansionData data;
  data.Rooms[1].Name = "Hall";
  data.Rooms[1].Exit[West] = -2;
  const std::string dir = Dir("d");
  Write(dir + "/MANSION.DAT", EncodeRoomFile(data));
  Write(dir + "/GHOST.DAT", EncodeGhostFile(data));
  ToolRun run = Run({"export", dir});
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(run.Out.find("west = -2"), std::string::npos);
  EXPECT_NE(run.Err.find("exit west = -2 is outside 0..500; import refuses this"), std::string::npos) << run.Err;
}

TEST_F(MansionTool, ImportWarnsWhatPlayCannotUse) {
  Write(Path("m.txt"), "[room 1]\nname = Hall\n[room 2]\nname = Shut Away\n");
  ToolRun run = Run({"import", Path("m.txt"), Dir("d")});
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(run.Err.find("warning: no way from room 1 leads to room 2"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("warning: no named ghost among ghosts 1 to 1000"), std::string::npos) << run.Err;
  EXPECT_TRUE(fs::exists(Path("d/MANSION.DAT")));
}

TEST_F(MansionTool, SamplePlayerAndItsFields) {
  const std::string file = Path("PLAYER.DAT");
  ToolRun made = Run({"sample-player", file});
  ASSERT_EQ(made.Status, 0) << made.Err;
  const std::string bytes = Read(file);
  ASSERT_EQ(bytes.size(), PlayerRecordSize);
  ToolRun shown = Run({"player", file, "0"});
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  EXPECT_EQ(shown.Out, file + ", record 0:\n"
                              "  HitPoints       40\n"
                              "  MaxHitPoints    40\n"
                              "  WeaponName      \"Short Sword\"\n"
                              "  GiftValue7      0\n"
                              "  GiftValue12     0\n"
                              "  GiftValue14     0\n"
                              "  GiftValue4      0\n"
                              "  GiftValue2      0\n"
                              "  GiftValue1      0\n"
                              "  GiftValue3      0\n"
                              "  GiftFlag17      0\n"
                              "  Level           3\n"
                              "  GiftFlag18      0\n"
                              "  GiftValue5      0\n"
                              "  Experience      1000\n"
                              "  GiftFlag11      0\n"
                              "  CharacterClass  1\n"
                              "  GiftFlag9       0\n"
                              "  GiftValue6      0\n"
                              "  GiftFlag13      0\n");
  // Every byte but the fields set is zero.
  std::string expected(PlayerRecordSize, '\0');
  expected[OffHitPoints] = 40;
  expected[OffMaxHitPoints] = 40;
  expected[OffLevel] = 3;
  expected[OffCharacterClass] = 1;
  expected[OffExperience] = char(1000 & 0xFF);
  expected[OffExperience + 1] = char(1000 >> 8);
  expected.replace(OffWeaponName, 12, "\x0bShort Sword");
  EXPECT_EQ(bytes, expected);

  ToolRun again = Run({"sample-player", file});
  EXPECT_EQ(again.Status, 1);
  EXPECT_NE(again.Err.find("exists; add --force"), std::string::npos);
  Write(file, bytes + std::string(PlayerRecordSize, '\x01'));
  ToolRun beyond = Run({"player", file, "2"});
  EXPECT_EQ(beyond.Status, 1);
  EXPECT_NE(beyond.Err.find("no record 2 (the file holds 2 records)"), std::string::npos) << beyond.Err;
  ToolRun second = Run({"player", file, "1"});
  EXPECT_NE(second.Out.find("  GiftValue14     16843009\n"), std::string::npos) << second.Out;
  EXPECT_NE(second.Out.find("  CharacterClass  1\n"), std::string::npos);
  EXPECT_NE(second.Out.find("  WeaponName      \"\\x01\"\n"), std::string::npos) << second.Out;
  EXPECT_EQ(Run({"sample-player", file, "--force"}).Status, 0);
  EXPECT_EQ(Read(file), bytes);
}

TEST_F(MansionTool, PlayerSinceListsWhatChanged) {
  const std::string before = Path("before.dat"), after = Path("after.dat");
  ASSERT_EQ(Run({"sample-player", before}).Status, 0);
  std::string bytes = Read(before);
  ToolRun same = Run({"player", before, "0", "--since", before});
  EXPECT_EQ(same.Status, 0);
  EXPECT_EQ(same.Out, before + ", record 0, changes since " + before + ":\n  no field changed\n");

  struct Change {
    size_t offset;
    std::string bytes;
  };
  const Change changes[] = {
      {OffHitPoints, std::string("\xFF\xFF", 2)},      // 40 -> -1
      {OffLevel, std::string("\x02\x00", 2)},          // 3 -> 2
      {OffExperience, std::string("\x64\x00", 2)},     // 1000 -> 100
      {OffGiftValue14, std::string("\x00\x00\x00\x80", 4)},
      {OffGiftFlag18, "\x05"},
      {10, "\x07"},                                    // outside every field
      {200, "\x07"},
  };
  for (const Change& c : changes) bytes.replace(c.offset, c.bytes.size(), c.bytes);
  Write(after, bytes);
  ToolRun run = Run({"player", after, "0", "--since", before});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, after + ", record 0, changes since " + before + ":\n"
                             "  HitPoints       40 -> -1\n"
                             "  GiftValue14     0 -> -2147483648\n"
                             "  Level           3 -> 2\n"
                             "  GiftFlag18      0 -> 5\n"
                             "  Experience      1000 -> 100\n"
                             "  and 2 other bytes of the record\n");
  Write(before, "short");
  ToolRun shorter = Run({"player", after, "0", "--since", before});
  EXPECT_EQ(shorter.Status, 1);
  EXPECT_NE(shorter.Err.find("no record 0 (the file holds 0 records)"), std::string::npos) << shorter.Err;
}

}  // namespace

namespace {

const char kScreensMansion[] =
    "ghosts = 1200\n"
    "[room 1]\nname = `8The Hall\nline = `4Red `%white <b>&amp; \\xC9\\xCD\\xBB\nnorth = 2\n"
    "[room 2]\nname = Attic\nsouth = 1\n[room 3]\nname = Shut Away\n"
    "[ghost 3]\nname = `#Lady\ngift = 4\ntimes = -7\n[ghost 4]\nname = Fatal\ngift = 19\n[ghost 1100]\nname = Far\n";

}  // namespace

TEST_F(MansionTool, ShowAndGhostAsPlainTextOffATerminal) {
  const std::string dir = Dir("m");
  Write(Path("m.txt"), kScreensMansion);
  ASSERT_EQ(Run({"import", Path("m.txt"), dir}).Status, 0);
  const std::string title = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n";

  ToolRun room = Run({"show", dir, "1"});
  EXPECT_EQ(room.Status, 0) << room.Err;
  EXPECT_EQ(room.Out, "\n Gloomry  Mansion - The Hall\n" + title +
                          "  Red white <b>&amp; \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\n"
                          "Enter your command, Sysop [N,G,?] :\n");
  EXPECT_NE(Run({"show", dir, "2", "--name", "mary"}).Out.find("Enter your command, Mary [S,G,?] :\n"),
            std::string::npos);

  const struct {
    const char* Ghost;
    const char* Words;
  } ghosts[] = {
      {"3", " Gloomry  Mansion - Ghost Encounter (Lady)\n"
            "  gift 4, times -7: GiftValue4 (32-bit) += -7\n"
            "  met in 1 visit in 2, waiting in one of the 3 named rooms 1 to 499, drawn at random; not found when "
            "drawn for room 3 (no walk from room 1 leads there)\n"},
      {"4", " Gloomry  Mansion - Ghost Encounter (Fatal)\n"
            "  gift 19, times 0: LoseLevel (Level - 1 down to 1, Experience := the new level's), then HitPoints := 0,"
            " GiftValue14 := 0, GiftFlag18 := 5\n"},
      {"1100", "  never met: a visit draws its ghost among ghosts 1 to 1000\n"},
      {"2", "  never met: the record has no name\n"},
  };
  for (const auto& c : ghosts) {
    ToolRun run = Run({"ghost", dir, c.Ghost});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::string lines = run.Out;
    for (size_t at; (at = lines.find(title)) != std::string::npos;) lines.erase(at, title.size());
    for (size_t at; (at = lines.find("\n\n")) != std::string::npos;) lines.erase(at, 1);
    EXPECT_NE(lines.find(c.Words), std::string::npos) << lines;
  }

  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* Err;
  } wrong[] = {
      {{"show", dir}, 2, "show takes DIR, a room number ROOM and an optional --name NAME"},
      {{"show", dir, "0"}, 2, "'0' is no room number (1 to 32767)"},
      {{"show", dir, "x1"}, 2, "'x1' is no room number"},
      {{"show", dir, "1", "--name"}, 2, "--name needs the NAME the prompt shows"},
      {{"show", dir, "501"}, 1, "MANSION.DAT: no room 501 (the file holds rooms 1 to 500)"},
      {{"ghost", dir, "1200"}, 1, "GHOST.DAT: no ghost 1200 (the file holds ghosts 1 to 1199)"},
      {{"ghost", dir}, 2, "ghost takes DIR and a ghost number N"},
      {{"show", Path("nowhere"), "1"}, 1, "nowhere: no such directory"},
      {{"atlas", dir}, 2, "atlas takes DIR and the FILE.html to write"},
  };
  for (const auto& c : wrong) {
    ToolRun run = Run(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Err;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
  }
}

TEST_F(MansionTool, AtlasIsOnePageWithTheTextEscaped) {
  if (system("command -v dot >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Graphviz's dot is not installed (./run-tests installs it as root: apt-get install graphviz)";
  const std::string dir = Dir("m");
  Write(Path("m.txt"), kScreensMansion);
  ASSERT_EQ(Run({"import", Path("m.txt"), dir}).Status, 0);
  ToolRun run = Run({"atlas", dir, Path("atlas.html")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string page = Read(Path("atlas.html"));
  for (const char* part :
       {"<section class=\"room\" id=\"room-1\">\n<h2>Room 1: The Hall</h2>",
        "<span class=\"c4 b0\">Red </span><span class=\"c15 b0\">white &lt;b&gt;&amp;amp; \xE2\x95\x94",
        "north to <a href=\"#room-2\">2: Attic</a>", "<a href=\"#plan\">Back to the plan</a>",
        "<li><a href=\"#room-3\">3: Shut Away</a></li>", "<td>gift 4, times -7: GiftValue4 (32-bit) += -7</td>", "<svg",
        "xlink:href=\"#room-1\""})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http://www.w3.org/1999/xhtml"), std::string::npos);
}
