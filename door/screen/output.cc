// The output operations: markup rendering, colours, cursor and clearing codes, the
// pauses, and the local side with its screen model. Output is gathered per
// operation and handed on in one piece to each side.
#include <array>
#include <string>
#include <string_view>

#include "door/screen/cp437.h"
#include "door/screen/io.h"
#include "door/screen/markup.h"
#include "door/screen/output.h"
#include "door/screen/screen_model.h"

int8_t GraphicsMode = 1;
uint8_t OutputTarget = Both;
CharHookFn DoorCharHook = nullptr;
TextHook DoorTextHook;

namespace {

constexpr size_t kMaxText = 255;
constexpr char kDle = 0x10;

// The renderer's state for the run.
struct Renderer {
  MarkupParser Parser;
  uint8_t Foreground = 7;
  uint8_t Background = 0;
  std::string Run;              // plain characters not yet passed to the sides
  std::string TerminalPending;  // bytes for the process's terminal
  std::string RemotePending;    // bytes for the caller
};

Renderer& State() {
  static Renderer renderer;
  return renderer;
}

ScreenModel& Screen() {
  static ScreenModel screen;
  return screen;
}

OutputPorts& Ports() { return OutputPortsInUse(); }

// ANSI colour sequences by PC colour number.
constexpr std::string_view kForegroundSgr[8] = {"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m",
                                                "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m"};
constexpr std::string_view kBackgroundSgr[8] = {"\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                                "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"};

bool RemoteEnabled() { return OutputTarget != LocalOnly && !Ports().IsLocal(); }

void EmitLocal(std::string_view bytes) {
  Screen().Feed(bytes);
  State().TerminalPending.append(bytes);
}

// Sends bytes to the enabled sides.
void Emit(std::string_view bytes) {
  if (OutputTarget != RemoteOnly) EmitLocal(bytes);
  if (RemoteEnabled()) State().RemotePending.append(bytes);
}

void EmitRun() {
  Renderer& r = State();
  if (r.Run.empty()) return;
  Emit(r.Run);
  r.Run.clear();
}

// Hands what was gathered to the terminal and the caller. The buffers are emptied
// before the sinks run, so an ending taken inside a sink sends nothing twice.
void FlushPending() {
  Renderer& r = State();
  EmitRun();
  if (Ports().Flushed != nullptr) Ports().Flushed();
  if (!r.TerminalPending.empty()) {
    std::string bytes;
    bytes.swap(r.TerminalPending);
    if (Ports().HasTerminal()) Ports().Terminal(bytes);
    if (r.TerminalPending.empty()) {
      bytes.clear();
      r.TerminalPending.swap(bytes);  // keeps the capacity
    }
  }
  if (!r.RemotePending.empty()) {
    std::string bytes;
    bytes.swap(r.RemotePending);
    Ports().Remote(bytes);
    if (r.RemotePending.empty()) {
      bytes.clear();
      r.RemotePending.swap(bytes);
    }
  }
}

// The local screen takes every colour change, whatever the target (an SGR shows
// nothing, so it goes to the terminal even while text is for the caller only); the
// caller gets the sequence only with graphics on. The screen model is told the
// colours the sequence leaves (foreground and background as PC numbers).
void SendColour(std::string_view sequence, uint8_t foreground, uint8_t background) {
  Screen().FeedColour(sequence, foreground, background);
  State().TerminalPending.append(sequence);
  if (Ports().IsLocal() || GraphicsMode < 1 || OutputTarget == LocalOnly) return;
  State().RemotePending.append(sequence);
}

// AnsiColour's sequences, made once: by background 0-7, blink and foreground 0-15.
std::string_view ColourSequence(uint8_t background, uint8_t foreground) {
  static const auto table = [] {
    std::array<std::string, 256> t;
    for (int i = 0; i < 256; ++i)
      t[size_t(i)] = AnsiColour(uint8_t(i >> 5), uint8_t((i & 16) << 3 | (i & 15)));
    return t;
  }();
  return table[size_t((background & 7) << 5 | (foreground & 0x80) >> 3 | (foreground & 15))];
}

void ForegroundImpl(uint8_t f) {
  Renderer& r = State();
  f = uint8_t((f & 0x80) | (f & 0x0f));
  if (f == r.Foreground) return;
  r.Foreground = f;
  SendColour(ColourSequence(r.Background, f), f, r.Background);
}

void BackgroundImpl(uint8_t b) {
  Renderer& r = State();
  // Compared before the bright half is folded down: ^PB8 on black still sends.
  if (b == r.Background) return;
  b &= 0x0f;
  if (b > 7) b = uint8_t(b - 8);
  r.Background = b;
  // The sequence sets the background alone: the screen's foreground stays.
  SendColour(kBackgroundSgr[b], Screen().Foreground(), b);
}

void ColourPairImpl(uint8_t b, uint8_t f) {
  b &= 0x0f;
  // A pause restores the foreground it found, which may already be blinking.
  f = uint8_t((f & 0x80) | (f & 0x0f));
  if (b > 7) {
    b = uint8_t(b - 8);
    f = uint8_t(f | 0x80);
  }
  ForegroundImpl(f);
  BackgroundImpl(b);
}

void GotoImpl(int column, int row) {
  std::string sequence = "\x1b[";
  sequence += std::to_string(row);
  sequence += ';';
  sequence += std::to_string(column);
  sequence += 'H';
  Emit(sequence);
}

void ClearEolImpl() { Emit("\x1b[0K"); }

// The text the parser reads: a trailing ^PP gets the default kind, the hook's
// strings replace the bytes, and the result is cut at 255.
std::string Prepare(const std::string& text) {
  const size_t n = text.size();
  const bool bareKind = n >= 2 && text[n - 2] == kDle && text[n - 1] == 'P';
  std::string source;
  if (DoorCharHook == nullptr) {
    source = text;
    if (bareKind) source.push_back(' ');
  } else if (DoorTextHook.Append != nullptr && DoorTextHook.For == DoorCharHook) {
    // Every byte reaches the hook, even past the cut: a hook may keep state. Room
    // for codes that grow (two bytes into four) saves a second allocation.
    source.reserve(2 * n + 2);
    DoorTextHook.Append(text, source);
    if (bareKind) DoorTextHook.Append(" ", source);
  } else {
    source.reserve(n + 1);
    for (const char c : text) source += DoorCharHook(c);
    if (bareKind) source += DoorCharHook(' ');
  }
  if (source.size() > kMaxText) source.resize(kMaxText);
  return source;
}

std::string MeasureImpl(const std::string& text) {
  const std::string work = Prepare(text);
  MarkupParser& p = State().Parser;
  std::string visible;
  auto add = [&visible](std::string_view s) {
    if (visible.size() < kMaxText) visible.append(s.substr(0, kMaxText - visible.size()));
  };
  for (size_t i = 0; i < work.size();) {
    const size_t plain = MarkupPlainRun(p, std::string_view(work).substr(i));
    if (plain > 0) {
      add(std::string_view(work).substr(i, plain));
      i += plain;
      continue;
    }
    const char c = work[i++];
    MarkupStep(p, uint8_t(c));
    switch (p.Action) {
      case MarkupAction::Plain: add(std::string_view(&c, 1)); break;
      case MarkupAction::Invalid: add(p.InvalidText()); break;
      case MarkupAction::Pause:
        if (p.PauseKind != '1' && p.PauseKind != '2') add("<PAUSE>");
        break;
      default: break;
    }
  }
  return visible;
}

void PauseImpl(bool centred, const std::string& prompt);

// The column DoorWriteCentered starts at, measured without disturbing the parser so
// the text is written exactly as it was measured.
void CentreFor(const std::string& text) {
  const MarkupParser saved = State().Parser;
  const int n = int(MeasureImpl(text).size());
  State().Parser = saved;
  const int column = 40 - n / 2;
  if (column > 0) GotoImpl(column, Screen().CursorRow());
}

void PerformImpl(const std::string& text) {
  const std::string work = Prepare(text);
  Renderer& r = State();
  MarkupParser& p = r.Parser;
  const bool active = Ports().IsActive();
  for (size_t i = 0; i < work.size();) {
    const size_t plain = MarkupPlainRun(p, std::string_view(work).substr(i));
    if (plain > 0) {
      if (active) {
        for (size_t k = i; k < i + plain; ++k) {
          Ports().CheckLimits();
          r.Run.push_back(work[k]);
        }
      } else {
        r.Run.append(work, i, plain);
      }
      i += plain;
      continue;
    }
    const char c = work[i++];
    MarkupStep(p, uint8_t(c));
    const MarkupAction action = p.Action;
    if (action == MarkupAction::None) continue;
    if (action == MarkupAction::Plain) {
      if (active) Ports().CheckLimits();
      r.Run.push_back(c);
      continue;
    }
    if (action == MarkupAction::Invalid) {
      for (const char shown : p.InvalidText()) {
        if (active) Ports().CheckLimits();
        r.Run.push_back(shown);
      }
      continue;
    }
    EmitRun();
    const uint8_t a1 = p.Arg1;
    const uint8_t a2 = p.Arg2;
    switch (action) {
      case MarkupAction::Background: BackgroundImpl(a1); break;
      case MarkupAction::Foreground: ForegroundImpl(a1); break;
      case MarkupAction::ColourPair: ColourPairImpl(a1, a2); break;
      case MarkupAction::Column: GotoImpl(a1 * 10 + a2, Screen().CursorRow()); break;
      case MarkupAction::Row: GotoImpl(Screen().CursorColumn(), a1 * 10 + a2); break;
      case MarkupAction::MoveRight: {
        int column = Screen().CursorColumn() + a1 * 10 + a2;
        if (column > 80) column = 80;
        GotoImpl(column, Screen().CursorRow());
        break;
      }
      case MarkupAction::ClearScreen: Emit("\x1b[2J\x1b[H"); break;
      case MarkupAction::ClearEol: ClearEolImpl(); break;
      case MarkupAction::TargetBoth: OutputTarget = Both; break;
      case MarkupAction::TargetLocal: OutputTarget = LocalOnly; break;
      case MarkupAction::TargetRemote: OutputTarget = RemoteOnly; break;
      case MarkupAction::Pause: {
        const char kind = p.PauseKind;
        if (kind == '1') {
          PauseImpl(false, "");
        } else if (kind == '2') {
          PauseImpl(true, "");
        } else {
          PauseImpl(false, "\x10" "C0F<PAUSE>");
        }
        break;
      }
      default: break;
    }
  }
  EmitRun();
}

void PauseImpl(bool centred, const std::string& prompt) {
  const uint8_t background = State().Background;
  const uint8_t foreground = State().Foreground;
  if (centred) CentreFor(prompt);
  if (!prompt.empty()) PerformImpl(prompt);
  FlushPending();
  if (Ports().ReadKey() == 0) Ports().ReadKey();  // an extended key's second code
  const size_t n = MeasureImpl(prompt).size();
  if (n > 0) PerformImpl(std::string(n, '\b'));
  ClearEolImpl();
  ColourPairImpl(background, foreground);
}

OutputPorts& PortsStorage() {
  // Until the kit's are in place: a local run with nothing beyond the screen model.
  static OutputPorts ports{
      [](std::string_view) {}, [] { return false; }, [](std::string_view) {},
      [] { return true; },     [] { return false; }, [] {},
      []() -> uint8_t { return '\r'; }};
  return ports;
}

}  // namespace

std::string AnsiColour(uint8_t background, uint8_t foreground) {
  uint8_t f = uint8_t(foreground & 0x0f);
  const bool blink = (foreground & 0x80) != 0;
  const bool bright = f > 7;
  if (bright) f = uint8_t(f - 8);
  std::string sequence = "\x1b[0m";
  if (bright) sequence += "\x1b[1m";
  if (blink) sequence += "\x1b[5m";
  sequence += kBackgroundSgr[background & 7];
  sequence += kForegroundSgr[f];
  return sequence;
}

std::string MarkupToTerminalText(std::string_view text, bool colour) {
  std::string out;
  MarkupParser parser;
  uint8_t background = 0, foreground = 7;
  bool coloured = false;
  auto show = [&](std::string_view bytes) {
    for (char ch : bytes) {
      const uint8_t b = uint8_t(ch);
      // A control byte would act on the terminal; its CP437 picture shows instead.
      if (b == '\n') out += '\n';
      else AppendUtf8(out, b < 0x20 || b == 0x7f ? Cp437Glyph(b) : Cp437ToUnicode(b));
    }
  };
  auto setColour = [&](uint8_t b, uint8_t f) {
    background = b;
    foreground = f;
    if (!colour) return;
    out += AnsiColour(background, foreground);
    coloured = true;
  };
  for (char ch : text) {
    MarkupStep(parser, uint8_t(ch));
    switch (parser.Action) {
      case MarkupAction::Plain:
        show(std::string_view(&ch, 1));
        break;
      case MarkupAction::Invalid:
        show(parser.InvalidText());
        break;
      case MarkupAction::ColourPair:
        // A bright background shows as blinking, as ColourPairImpl sends it.
        setColour(uint8_t(parser.Arg1 & 7), uint8_t((parser.Arg2 & 15) | (parser.Arg1 > 7 ? 0x80 : 0)));
        break;
      case MarkupAction::Foreground:
        setColour(background, uint8_t(parser.Arg1 & 15));
        break;
      case MarkupAction::Background:
        setColour(uint8_t(parser.Arg1 & 7), foreground);
        break;
      default:
        break;
    }
  }
  // A sequence cut short by the end of the text shows as text.
  if (parser.State != MarkupState::Idle && parser.State != MarkupState::Complete) show(parser.InvalidText());
  if (coloured) out += "\x1b[0m";
  return out;
}

OutputPorts& OutputPortsInUse() { return PortsStorage(); }

void FlushMarkupOutput() { FlushPending(); }

void ResetRendererForTest() {
  Renderer& r = State();
  r.Parser = MarkupParser{};
  r.Foreground = 7;
  r.Background = 0;
  r.Run.clear();
  r.TerminalPending.clear();
  r.RemotePending.clear();
  OutputTarget = Both;
  Screen().Reset();
}

std::string RenderMarkup(const std::string& text, bool perform) {
  if (!perform) return MeasureImpl(text);
  PerformImpl(text);
  FlushPending();
  return {};
}

void DoorWrite(const std::string& text) {
  PerformImpl(text);
  FlushPending();
}

void DoorWriteLn(const std::string& text) {
  PerformImpl(text);
  PerformImpl("\r\n");
  FlushPending();
}

void DoorWriteCentered(const std::string& text) {
  CentreFor(text);
  PerformImpl(text);
  FlushPending();
}

std::string DoorPlainText(const std::string& text) { return MeasureImpl(text); }

void DoorClearScreen() {
  EmitRun();
  // The second sequence homes the cursor on terminals whose 2J leaves it in place.
  Emit("\x1b[2J\x1b[H");
  FlushPending();
}

void DoorGotoXY(int column, int row) {
  EmitRun();
  GotoImpl(column, row);
  FlushPending();
}

void DoorClearEol() {
  EmitRun();
  ClearEolImpl();
  FlushPending();
}

void DoorPause() {
  PauseImpl(false, "\x10" "C0F<PAUSE>");
  GotoImpl(1, Screen().CursorRow());
  FlushPending();
}

void DoorPausePrompt(bool centred, const std::string& prompt) {
  PauseImpl(centred, prompt);
  FlushPending();
}

void SetForeground(uint8_t f) {
  EmitRun();
  ForegroundImpl(f);
  FlushPending();
}

void SetBackground(uint8_t b) {
  EmitRun();
  BackgroundImpl(b);
  FlushPending();
}

void SetColourPair(uint8_t b, uint8_t f) {
  EmitRun();
  ColourPairImpl(b, f);
  FlushPending();
}

uint8_t CurrentForeground() { return State().Foreground; }
uint8_t CurrentBackground() { return State().Background; }

ScreenModel& LocalScreen() { return Screen(); }

void LocalSend(std::string_view bytes) {
  EmitRun();
  EmitLocal(bytes);
  FlushPending();
}

int CursorColumn() { return Screen().CursorColumn(); }
int CursorRow() { return Screen().CursorRow(); }

void ClearLocalScreen() {
  EmitRun();
  EmitLocal("\x1b[2J\x1b[H");
  FlushPending();
}
