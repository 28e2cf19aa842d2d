// The program: the kit starts, the host link initialises, the generator is seeded,
// then Main runs.
#include "core/spine.h"
#include "door/door.h"
#include "host/drop_file.h"

int main(int argc, char** argv) {
  DoorStartup(argc, argv);
  InitHostLink();
  Randomize();
  Main();
}
