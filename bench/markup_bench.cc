// Throughput of the markup renderer on a screen of typical marked-up text, writing
// to counting sinks (perform) and measuring (DoorPlainText), and how many calls
// each side gets per screen.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "door/screen/io.h"

namespace {

struct Counts {
  int64_t RemoteCalls = 0;
  int64_t RemoteBytes = 0;
  int64_t TerminalCalls = 0;
  int64_t TerminalBytes = 0;
};
Counts counts;

const OutputPorts kCountingPorts{
    [](std::string_view b) {
      ++counts.RemoteCalls;
      counts.RemoteBytes += int64_t(b.size());
    },
    [] { return true; },
    [](std::string_view b) {
      ++counts.TerminalCalls;
      counts.TerminalBytes += int64_t(b.size());
    },
    [] { return false; },
    [] { return true; },
    [] {},
    []() -> uint8_t { return 13; },
};

// One screen: a clear, a centred title, and 21 lines of text with colour changes,
// a cursor move and repeated (elided) colour codes, as the game's screens have.
std::vector<std::string> Screen() {
  std::vector<std::string> lines;
  lines.push_back("\x10" "W\x10" "C0E      The Old House on the Hill      ");
  for (int i = 0; i < 21; ++i) {
    std::string line = "\x10" "C0A";
    line += "You stand in room " + std::to_string(i + 1) + ". ";
    line += "\x10" "C07The walls are damp and the floor creaks; ";
    line += "\x10" "C07a \x10" "C0Ccold\x10" "C07 draught.";
    if (i % 5 == 0) line += "\x10" "X70\x10" "C0B(exit)";
    lines.push_back(line);
  }
  return lines;
}

int64_t ScreenBytes(const std::vector<std::string>& lines) {
  int64_t n = 0;
  for (const std::string& l : lines) n += int64_t(l.size()) + 2;
  return n;
}

void BM_RenderScreenPerform(benchmark::State& state) {
  const OutputPorts saved = OutputPortsInUse();
  OutputPortsInUse() = kCountingPorts;
  ResetRendererForTest();
  const std::vector<std::string> lines = Screen();
  counts = {};
  for (auto _ : state) {
    for (const std::string& line : lines) DoorWriteLn(line);
  }
  const double screens = double(state.iterations());
  state.SetBytesProcessed(state.iterations() * ScreenBytes(lines));
  state.counters["remote_calls_per_screen"] = double(counts.RemoteCalls) / screens;
  state.counters["terminal_calls_per_screen"] = double(counts.TerminalCalls) / screens;
  state.counters["remote_bytes_per_screen"] = double(counts.RemoteBytes) / screens;
  ResetRendererForTest();
  OutputPortsInUse() = saved;
}
BENCHMARK(BM_RenderScreenPerform);

// The same screen measured line by line, as centring and counting do.
void BM_RenderScreenMeasure(benchmark::State& state) {
  const OutputPorts saved = OutputPortsInUse();
  OutputPortsInUse() = kCountingPorts;
  ResetRendererForTest();
  const std::vector<std::string> lines = Screen();
  size_t visible = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) visible += DoorPlainText(line).size();
  }
  benchmark::DoNotOptimize(visible);
  state.SetBytesProcessed(state.iterations() * ScreenBytes(lines));
  ResetRendererForTest();
  OutputPortsInUse() = saved;
}
BENCHMARK(BM_RenderScreenMeasure);

std::string IdentityHook(char c) { return std::string(1, c); }

void BM_RenderScreenPerformWithHook(benchmark::State& state) {
  const OutputPorts saved = OutputPortsInUse();
  const CharHookFn savedHook = DoorCharHook;
  OutputPortsInUse() = kCountingPorts;
  DoorCharHook = IdentityHook;
  ResetRendererForTest();
  const std::vector<std::string> lines = Screen();
  for (auto _ : state) {
    for (const std::string& line : lines) DoorWriteLn(line);
  }
  state.SetBytesProcessed(state.iterations() * ScreenBytes(lines));
  ResetRendererForTest();
  DoorCharHook = savedHook;
  OutputPortsInUse() = saved;
}
BENCHMARK(BM_RenderScreenPerformWithHook);

}  // namespace
