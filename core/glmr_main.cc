// The program: a request for help or the version is answered before anything else;
// then the kit starts, the host link initialises, the generator is seeded and Main runs.
#include "core/spine.h"
#include "core/usage.h"
#include "door/door.h"
#include "host/drop_file.h"

int main(int argc, char** argv) {
  AnswerInfoWords(argc, argv);
  DoorStartup(argc, argv);
  InitHostLink();
  Randomize();
  Main();
}
