// The daily visit check on its own, as a process like `grep -Fxic NAME GLMR.DAT`:
// glmr_visit_check DIR NAME looks NAME up in DIR/GLMR.DAT and prints 1 when it is
// listed; a name not listed is appended, as in a visit.
#include <cstdio>

#include "data/visit_file.h"
#include "door/door.h"

int main(int argc, char** argv) {
  DoorInstallKit();
  if (argc != 3) {
    std::fprintf(stderr, "usage: glmr_visit_check DIR NAME\n");
    return 2;
  }
  ChangeDir(argv[1]);
  std::printf("%d\n", FindOrAddVisitorNamed(argv[2]) ? 1 : 0);
  return 0;
}
