// The test binary's entry: the door kit installed as every program installs it,
// then the tests.
#include <gtest/gtest.h>

#include "door/door.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  DoorInstallKit();
  return RUN_ALL_TESTS();
}
