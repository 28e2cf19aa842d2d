// The daily visit check against lists of 1,000 to 1,000,000 names, beside
// `grep -Fxic` on the same file and beside reading the list line by line afresh
// for every line (the cost the one-pass search avoids).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/visit_file.h"
#include "door/files/dos.h"
#include "door/files/text_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string NameOf(int64_t i) { return "Player Number " + std::to_string(i); }

// A temporary directory, made current, holding GLMR.DAT with count names.
class VisitListDir {
 public:
  explicit VisitListDir(int64_t count) {
    char pattern[] = "/tmp/glmr_visit_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream out("GLMR.DAT", std::ios::binary);
    for (int64_t i = 0; i < count; ++i) out << NameOf(i) << "\r\n";
  }
  ~VisitListDir() {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_, old_;
};

// The player is the last name of the list: the search reads every line and
// nothing is appended, so each round does the same work.
void BM_VisitCheck(benchmark::State& state) {
  VisitListDir dir(state.range(0));
  const std::string last = NameOf(state.range(0) - 1);
  for (auto _ : state) {
    if (!FindOrAddVisitorNamed(last)) state.SkipWithError("the last name was not found");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisitCheck)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// grep counting whole-line matches without regard to case; the CR of the DOS line
// end is part of the line, so it is part of the pattern too.
void BM_GrepFxic(benchmark::State& state) {
  VisitListDir dir(state.range(0));
  const std::string pattern = NameOf(state.range(0) - 1) + "\r";
  for (auto _ : state) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    const char* argv[] = {"grep", "-Fxic", pattern.c_str(), "GLMR.DAT", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "grep", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFd[1]);
    char out[32] = {};
    ssize_t got = read(pipeFd[0], out, sizeof out - 1);
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0 || std::atoi(out) != 1) state.SkipWithError("grep did not count the name once");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GrepFxic)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counting the lines and then reading line n from the start for each n: the
// square of the list's length. Only small lists; 100,000 names would take hours.
void BM_RereadEachLine(benchmark::State& state) {
  VisitListDir dir(state.range(0));
  const std::string last = NameOf(state.range(0) - 1);
  for (auto _ : state) {
    bool found = false;
    int lines = CountLines("GLMR.DAT");
    for (int n = 1; n <= lines && !found; ++n) found = ReadLineAt("GLMR.DAT", n) == last;
    if (!found) state.SkipWithError("the last name was not found");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RereadEachLine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
