// Adding the module to, and removing it from, the host's module list
// (3RDPARTY.DAT in the host's directory, or 3RDPARTY.IGX of the IGMX add-on).
#include "host/module_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/door.h"
#include "host/news.h"
#include "host/text_lines.h"

namespace {

constexpr char DisplayName[] = "`7Gloomry `3Mansion";
constexpr char ProgramFile[] = "glmr";
constexpr char HostSwitches[] = " /TKaxo /N* /P";
constexpr char TempListName[] = "3RDPARTY.XXX";

using ListChange = void (*)(const std::string&, const std::string&, const std::string&);

// What tells INSTALL and UNINSTALL apart; everything else they share.
struct ModuleCommand {
  const char* Question;
  const char* Confirmation;
  const char* NewsItem;
  ListChange Change;
};

const ModuleCommand InstallSteps = {
    "Is this being added to IGMX? ",
    "\x10" "C03GLMR Installed properly!",
    "`2  A `7Gloomry `3Mansion `2was found deep in the forest",
    InstallModule,
};

const ModuleCommand UninstallSteps = {
    "Is this being removed from IGMX? ",
    "\x10" "C03GLMR uninstalled properly!",
    "`2  The `7Gloomry `3Mansion `2was destroyed today.",
    UninstallModule,
};

// The directory part of a path, with its "/"; empty for a bare name.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates path (never through a link left in its place) with the mode of the file
// it will replace, and writes contents, on disk before it returns.
void WriteNewFile(const std::string& path, const std::string& contents, const std::string& like) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) FileOperationFailed("create", path);
  struct stat st {};
  const bool found = ::stat(like.c_str(), &st) == 0;
  // The old list's group first (a change of group may clear mode bits), kept where
  // this user may give it, then its mode.
  if (found) (void)!::fchown(fd, uid_t(-1), st.st_gid);
  if (found && ::fchmod(fd, st.st_mode & 07777) != 0) FileOperationFailed("set the mode of", path);
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) FileOperationFailed("write", path);
    if (wrote == 0) RunError(101, "write " + WholePath(path) + ": short write");
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) FileOperationFailed("close", path);
}

[[noreturn]] void RunModuleCommand(const ModuleCommand& steps) {
  DoorSetActive(false);
  const char onIgmx = DoorPromptKey(' ', "YN", steps.Question);
  const std::string hostDir = AddBackslash(DoorAskDirectory("KAXO"));
  if (hostDir.empty()) DoorExit(0);
  std::string listPath = hostDir + "3RDPARTY.DAT";
  if (onIgmx == 'Y') {
    const std::string igmxDir = AddBackslash(DoorAskDirectory("IGMX"));
    if (igmxDir.empty()) DoorExit(0);
    listPath = igmxDir + "3RDPARTY.IGX";
  }
  const std::string commandLine = AddBackslash(CurrentDir()) + ProgramFile + HostSwitches + hostDir;
  steps.Change(listPath, commandLine, DisplayName);
  DoorWriteLn(steps.Confirmation);
  DropFileDir = hostDir;
  WriteNews(steps.NewsItem, true);
  DoorExit(0);
}

}  // namespace

void InstallCommand() { RunModuleCommand(InstallSteps); }
void UninstallCommand() { RunModuleCommand(UninstallSteps); }

void InstallModule(const std::string& listPath, const std::string& commandLine,
                   const std::string& displayName) {
  const std::string list = ResolveExisting(listPath);
  AppendLine(list, commandLine, false);
  AppendLine(list, displayName, false);
}

// The new list is built beside the old one and put in its place with one rename,
// so an ending at any point leaves either the old list or the new one. Lines are
// kept whole, however long, since they belong to the host and other modules. A list
// reached through a link is replaced (or deleted) where the link leads.
void UninstallModule(const std::string& listPath, const std::string& commandLine,
                     const std::string& displayName) {
  const std::string list = FollowLinks(ResolveExisting(listPath));
  std::string bytes;
  // Only a list that cannot be opened has the message; a failed read is a run-time error.
  const bool present = FileExists(list);
  const WholeFileRead read = present ? ReadWholeFileSteps(list, bytes) : WholeFileRead::NotOpened;
  if (read == WholeFileRead::NotOpened) {
    const std::string why = present ? std::strerror(errno) : WhyNoFile(list);
    DoorFatal("The PATH was ** NOT ** found!!!", 3, "module list " + WholePath(list) + ": " + why);
  }
  if (read == WholeFileRead::Failed) FileOperationFailed("read", list);
  const std::string temp = DirectoryOf(list) + TempListName;
  DeleteFiles(temp);  // left over from an ending during an earlier run

  std::string kept;
  for (const std::string& line : SplitTextLines(bytes, NoLineLimit, NoLineLimit)) {
    if (line != commandLine && line != displayName) kept += line + "\r\n";
  }
  if (kept.empty()) {
    DeleteFile(list);
    return;
  }
  WriteNewFile(temp, kept, list);
  DoorWriteLn("Copying " + temp + " to " + list);
  if (std::rename(temp.c_str(), list.c_str()) != 0) FileOperationFailed("rename " + temp + " to", list);
}
