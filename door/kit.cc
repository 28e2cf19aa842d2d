// The kit's settings, hooks, start-up, command-line switches, the user's names,
// its exit procedure, the door log and its calls put into the layers below.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "door/door.h"
#include "door/files/dos.h"
#include "door/screen/io.h"
#include "door/session/console.h"
#include "door/session/session.h"

std::string DropFileDir;
int32_t MaxMinutes = 120;
std::string DoorLogFile;
std::string DropFileType;

NameHookFn DoorNameHook = nullptr;
DropFileHookFn DoorDropFileHook = nullptr;

namespace {

std::vector<std::string> Parameters;
std::string ProgramVersion;
std::string ProgramName;
std::string UserName, FirstName, LastName;
std::string StartDirectory, ProgramDirectory;
struct tm StartDay {};
bool StartupDone = false;
std::vector<std::string> HeldReports;  // standard-error lines due at the end of the run

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void ShowRunError(const std::string& text);

// The kit's own exit procedure: the last link of the chain. The texts of the
// failures the run ends with go on the local screen before the link closes, and
// the reports held while the local terminal showed the door follow once it is
// restored.
void KitExitProcedure() {
  for (const std::string& text : FailureTexts()) ShowRunError(text);
  LinkShutdown();
  for (const std::string& line : HeldReports) (void)!write(STDERR_FILENO, line.data(), line.size());
  HeldReports.clear();
}

std::string WorkingDirectory() {
  std::string dir(4096, '\0');
  if (!getcwd(dir.data(), dir.size())) FileOperationFailed("read", "the current directory");
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

std::string ExecutableDirectory(const char* argv0) {
  std::string exe(4096, '\0');
  ssize_t n;
  // A link that fills the buffer may have been cut: read it again into a larger one.
  while ((n = readlink("/proc/self/exe", exe.data(), exe.size())) >= ssize_t(exe.size()))
    exe.resize(exe.size() * 2);
  if (n > 0) {
    exe.resize(size_t(n));
  } else {
    exe = AbsolutePath(argv0 ? argv0 : ".");
  }
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return WorkingDirectory();
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

// Names are kept with the first letter upper case and the rest lower case; a
// colour code in front of the name does not count as its first letter.
std::string KitName(const std::string& name) {
  std::string kept = name.substr(0, 40);
  bool first = true;
  for (char& ch : kept) {
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (first && ch >= 'a' && ch <= 'z') {
      ch = char(ch - 'a' + 'A');
      first = false;
    }
  }
  return kept;
}

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

}  // namespace

void DoorStartup(int argc, char** argv) {
  DoorInstallKit();
  Parameters.clear();
  for (int i = 1; i < argc; ++i) Parameters.emplace_back(argv[i]);
  time_t now = time(nullptr);
  localtime_r(&now, &StartDay);
  StartDirectory = WorkingDirectory();
  ProgramDirectory = ExecutableDirectory(argc > 0 ? argv[0] : nullptr);
  StartupDone = true;
  if (ProgramDirectory != StartDirectory) ChangeDir(ProgramDirectory);
}

const std::vector<std::string>& CommandLine() { return Parameters; }

// For unit tests of the switches, which must not change directory.
void SetCommandLineForTest(const std::vector<std::string>& params) { Parameters = params; }

void DoorSetProgramInfo(const std::string& version, const std::string& name) {
  ProgramVersion = version.substr(0, 10);
  ProgramName = name.substr(0, 60);
}

const std::string& DoorProgramName() { return ProgramName; }

void DoorParseCommandLine() {
  for (const std::string& param : Parameters) {
    if (param.size() < 3 || (param[0] != '/' && param[0] != '-')) continue;
    const char letter = char(std::toupper(static_cast<unsigned char>(param[1])));
    const std::string raw = param.substr(2);  // paths keep their case
    const std::string value = UpperStr(raw);
    switch (letter) {
      case 'T':
        DropFileType = value.substr(0, 20);
        break;
      case 'N': {
        // A value that is not a node number (0..255) gives node 0, a local run.
        int32_t n = AllDigits(value) ? StrToInt(value) : 0;
        NodeNumber = uint8_t(n >= 0 && n <= 255 ? n : 0);
        break;
      }
      case 'P':
        DropFileDir = AddBackslash(raw);
        break;
      case 'M': {
        int32_t m = StrToInt(value);
        if (m >= 1 && m <= 1440) MaxMinutes = m;
        break;
      }
      case 'I': {
        int32_t s = StrToInt(value);
        if (s >= 1) InactivitySeconds = s;
        break;
      }
      case 'D':
        LinkChoice = LinkKind::Serial;
        SerialDevice = raw;
        break;
      case 'H':
        if (AllDigits(value)) {
          LinkChoice = LinkKind::Socket;
          SocketHandle = StrToInt(value);
        }
        break;
      case 'S':
        if (value == "TDIO") LinkChoice = LinkKind::StdIo;
        break;
      case 'R':
        if (value == "AW") TelnetHandling = false;
        break;
      case 'U':
        if (value == "TF8") RemoteUtf8 = true;
        break;
      default:
        break;  // switches the kit does not know are ignored
    }
  }
}

// The door log's writer: one line with the day, the time, the program, the node
// and the user in front. Only that head is made plain text (a user's name may carry
// colour codes): the message, a report naming files, is kept whole as it is.
static void KitLogLine(const std::string& message) {
  if (DoorLogFile.empty()) return;
  std::string path = DoorLogFile;
  // The log lives in the program's directory even after the visit has changed back.
  if (path[0] != '/' && !ProgramDirectory.empty()) path = ProgramDirectory + "/" + path;
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  const std::string head = "> " + TwoDigits(StartDay.tm_mday) + "-" + kMonths[StartDay.tm_mon % 12] + " " +
                           TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec) +
                           " " + ProgramName + " Node " + IntToStr(NodeNumber) + " " + UserName;
  const std::optional<FileFailure> failed =
      TryAppendLine(path, DoorPlainText(head) + " " + message, false);
  if (failed) RunErrorFor(*failed);
}

void DoorSetUserName(const std::string& name) { UserName = KitName(name); }
void DoorSetFirstName(const std::string& name) { FirstName = KitName(name); }
void DoorSetLastName(const std::string& name) { LastName = KitName(name); }
std::string DoorUserName() { return DoorNameHook ? DoorNameHook(UserName) : UserName; }
std::string DoorFirstName() { return FirstName; }
std::string DoorLastName() { return LastName; }

const std::string& ProgramDir() {
  if (!StartupDone) ProgramDirectory = ExecutableDirectory(nullptr);
  return ProgramDirectory;
}

const std::string& CurrentDir() {
  if (!StartupDone && StartDirectory.empty()) StartDirectory = WorkingDirectory();
  return StartDirectory;
}

namespace {

// A run-time error's text on the process's terminal when it is the local screen
// (standard error gets the report that names the file).
void ShowRunError(const std::string& text) {
  if (HasLocalTerminal()) {
    LocalSend("\r\n" + text + "\r\n");
    LocalTerminalFlush();
  }
}

// A failure's report: the program's name and the text as one line on standard error,
// unless that may reach the caller. While the local terminal shows the door the line
// is held for the kit's exit procedure, which restores the terminal first.
void KitReport(const std::string& text) {
  if (StderrIsCaller()) return;
  std::string line = std::string(program_invocation_short_name) + ": ";
  // A path may hold any byte: no control byte reaches the sysop's terminal.
  for (char ch : text) line.push_back(uint8_t(ch) < 0x20 || ch == 0x7f ? '?' : ch);
  line.push_back('\n');
  // Asked here, not just looked at: a failure before the first screen opens the
  // terminal as showing its text in the exit procedure will, and the line waits.
  if (HasLocalTerminal()) {
    HeldReports.push_back(line);
  } else {
    (void)!write(STDERR_FILENO, line.data(), line.size());
  }
}

}  // namespace

bool DoorHasLocalKeyboard() { return StdioIsTerminal(); }

void DoorNoKeyboard(const std::string& run) {
  const char* which = isatty(STDIN_FILENO) ? "standard output" : "standard input";
  const std::string text = run + " needs the local keyboard: " + which + " is not a terminal";
  DoorReportFailure(text);
  DoorLogLine(text);
  DoorExit(NoKeyboardStatus);
}

void DoorInstallKit() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The screen writes to the caller and the process's terminal, checks the limits
  // while writing and reads the pause's key: all of the session, above it.
  OutputPortsInUse() = SessionOutputPorts();
  // CopyFileTo tells each file copied on the screen, above the files.
  FilePortsInUse() = FilePorts{DoorWriteLn};
  // The exit chain's door log and failure reports need the kit's settings and the
  // session's view of standard error.
  EndingPortsInUse() = EndingPorts{KitLogLine, KitReport};
  // The last link of the exit chain: what a program chains in goes in front.
  ExitProcedure = KitExitProcedure;
}
