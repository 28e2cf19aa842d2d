// Shared pieces of the host link's unit tests: a scratch directory standing for
// the host's directory, and a clock the tests move by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "door/door.h"
#include "tests/support/scratch_dir.h"

class HostDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    startDir_ = cwd;
    FakeNowMs = 1000000;
    MonotonicClock = [] { return FakeNowMs; };
  }
  void TearDown() override {
    MonotonicClock = nullptr;
    (void)!chdir(startDir_.c_str());
  }
  void Write(const std::string& name, const std::string& bytes) const { scratch_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return scratch_.Read(name); }
  bool Exists(const std::string& name) const { return access((dir_ + name).c_str(), F_OK) == 0; }
  static void AdvanceSeconds(int64_t seconds) { FakeNowMs += seconds * 1000; }

  static inline int64_t FakeNowMs = 0;
  ScratchDir scratch_{"glmr-host"};
  std::string dir_ = scratch_.Path() + "/";  // with its trailing "/"
  std::string startDir_;  // the test's working directory, put back after each test
};
