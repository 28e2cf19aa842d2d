#include "host/module_list.h"

#include <gtest/gtest.h>

#include <string>

#include "host/host_test_support.h"

namespace {

const char kCommand[] = "/opt/doors/glmr/glmr /TKaxo /N* /P/bbs/kaxo/";
const char kName[] = "`7Gloomry `3Mansion";

class ModuleListTest : public HostDirTest {
 protected:
  std::string List() const { return dir_ + "3RDPARTY.DAT"; }
};

TEST_F(ModuleListTest, InstallAppendsBothLines) {
  const struct {
    const char* Name;
    const char* Existing;  // null: no list yet
    int Installs;
    std::string Expected;
  } cases[] = {
      {"new list", nullptr, 1, std::string(kCommand) + "\r\n" + kName + "\r\n"},
      {"existing list", "other.exe\r\nOther\r\n", 1,
       std::string("other.exe\r\nOther\r\n") + kCommand + "\r\n" + kName + "\r\n"},
      {"twice", nullptr, 2,
       std::string(kCommand) + "\r\n" + kName + "\r\n" + kCommand + "\r\n" + kName + "\r\n"},
  };
  for (const auto& c : cases) {
    unlink(List().c_str());
    if (c.Existing) Write("3RDPARTY.DAT", c.Existing);
    for (int i = 0; i < c.Installs; ++i) InstallModule(List(), kCommand, kName);
    EXPECT_EQ(Read("3RDPARTY.DAT"), c.Expected) << c.Name;
  }
}

TEST_F(ModuleListTest, InstallUsesALowerCaseList) {
  Write("3rdparty.dat", "x\r\n");
  InstallModule(List(), kCommand, kName);
  EXPECT_FALSE(Exists("3RDPARTY.DAT"));
  EXPECT_EQ(Read("3rdparty.dat"), std::string("x\r\n") + kCommand + "\r\n" + kName + "\r\n");
}

TEST_F(ModuleListTest, UninstallOfTheOnlyEntryDeletesTheList) {
  const struct {
    const char* Name;
    std::string Existing;
  } cases[] = {
      {"just the entry", std::string(kCommand) + "\r\n" + kName + "\r\n"},
      {"entry twice, LF only", std::string(kCommand) + "\n" + kName + "\n" + kCommand + "\n" + kName},
      {"empty list", ""},
  };
  for (const auto& c : cases) {
    Write("3RDPARTY.DAT", c.Existing);
    UninstallModule(List(), kCommand, kName);
    EXPECT_FALSE(Exists("3RDPARTY.DAT")) << c.Name;
    EXPECT_FALSE(Exists("3RDPARTY.XXX")) << c.Name;
  }
}

}  // namespace
