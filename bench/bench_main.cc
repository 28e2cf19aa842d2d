// The benchmarks' entry: the door kit installed as every program installs it.
#include <benchmark/benchmark.h>

#include "door/door.h"

int main(int argc, char** argv) {
  DoorInstallKit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
