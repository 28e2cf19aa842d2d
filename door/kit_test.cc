#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "door/door.h"
#include "tests/support/scratch_dir.h"

void SetCommandLineForTest(const std::vector<std::string>& params);

namespace {

// Runs DoorParseCommandLine on these parameters from the kit's defaults.
void Parse(std::vector<std::string> params) {
  NodeNumber = 1;
  DropFileDir.clear();
  DropFileType.clear();
  MaxMinutes = 120;
  InactivitySeconds = 180;
  LinkChoice = LinkKind::FromDropFile;
  SerialDevice.clear();
  SocketHandle = -1;
  TelnetHandling = true;
  RemoteUtf8 = false;
  // DoorStartup would change directory; the parameters are all this test needs.
  SetCommandLineForTest(params);
  DoorParseCommandLine();
}

}  // namespace

TEST(Switches, HostSwitchesFromTheModuleList) {
  Parse({"/TKaxo", "/N3", "/P/bbs/Kaxo"});
  EXPECT_EQ(DropFileType, "KAXO");
  EXPECT_EQ(NodeNumber, 3);
  EXPECT_EQ(DropFileDir, "/bbs/Kaxo/");  // paths keep their case
}

TEST(Switches, NodeRules) {
  const struct {
    const char* param;
    int node;
  } cases[] = {{"/N0", 0}, {"-n255", 255}, {"/N256", 0}, {"/Nabc", 0}, {"/N12x", 0}, {"/N", 1}};
  for (const auto& c : cases) {
    Parse({c.param});
    EXPECT_EQ(NodeNumber, c.node) << c.param;
  }
}

TEST(Switches, ShortOrUnknownParametersAreIgnored) {
  Parse({"/P", "EDIT", "/Zfoo", "-", "/N7"});
  EXPECT_EQ(DropFileDir, "");
  EXPECT_EQ(NodeNumber, 7);
}

TEST(Switches, KitSwitches) {
  Parse({"/M30", "/I5", "/D/dev/ttyUSB0", "/raw", "/utf8"});
  EXPECT_EQ(MaxMinutes, 30);
  EXPECT_EQ(InactivitySeconds, 5);
  EXPECT_EQ(LinkChoice, LinkKind::Serial);
  EXPECT_EQ(SerialDevice, "/dev/ttyUSB0");
  EXPECT_FALSE(TelnetHandling);
  EXPECT_TRUE(RemoteUtf8);
  Parse({"/H7", "/M0", "/M2000"});
  EXPECT_EQ(LinkChoice, LinkKind::Socket);
  EXPECT_EQ(SocketHandle, 7);
  EXPECT_EQ(MaxMinutes, 120);
  Parse({"/stdio"});
  EXPECT_EQ(LinkChoice, LinkKind::StdIo);
}

TEST(Names, KeptWithTheFirstLetterUpperCase) {
  DoorNameHook = nullptr;
  DoorSetUserName("dARK KNIGHT");
  EXPECT_EQ(DoorUserName(), "Dark knight");
  DoorSetUserName("`2sIR `4KNIGHT");
  EXPECT_EQ(DoorUserName(), "`2Sir `4knight");
  DoorSetFirstName("JOHN");
  EXPECT_EQ(DoorFirstName(), "John");
  DoorSetLastName(std::string(50, 'x'));
  EXPECT_EQ(DoorLastName().size(), 40u);
  DoorSetUserName("dARK KNIGHT");
  DoorNameHook = [](const std::string& n) { return "<" + n + ">"; };
  EXPECT_EQ(DoorUserName(), "<Dark knight>");
  DoorNameHook = nullptr;
}

// A run-time error whose door-log line needs a directory read that fails the same
// way (the log's name is not there as given, so the directory is searched for it):
// the run ends with the first error's number and report, not in a loop of them.
TEST(RunTimeErrors, OneWhoseDoorLogLineFailsTooEndsOnce) {
  ScratchDir dir("glmr-kit");
  EXPECT_EXIT(
      {
        DoorLogFile = dir.File("GLMR.LOG");
        ReadDirectoryEntry = [](DIR*) -> struct dirent* {
          errno = EOVERFLOW;
          return nullptr;
        };
        DeleteFile(dir.File("NONE.DAT"));
      },
      ::testing::ExitedWithCode(DosErrorFromErrno(EOVERFLOW)),
      "Runtime error [0-9]+ \\(read the directory .*: Value too large");
  EXPECT_FALSE(std::ifstream(dir.File("GLMR.LOG")).good());
}
