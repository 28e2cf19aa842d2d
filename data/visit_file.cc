#include "data/visit_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/door.h"

const char* const VisitFileName = "GLMR.DAT";

std::string VisitName() { return DoorPlainText(DoorUserName()); }

bool HasVisitedToday() {
  ExpireVisitFile();
  return FindOrAddVisitor();
}

void ExpireVisitFile() {
  if (!FileExists(VisitFileName)) return;
  // The list is opened for reading while its stamp is read: one that cannot be
  // read stops here rather than being thrown away. Gone in the meantime (another
  // node expired it) is no failure.
  int fd = open(ResolveExisting(VisitFileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    RunError(DosErrorFromErrno(errno));
  }
  int year = 0, month = 0, day = 0;
  int fileYear = 0, fileMonth = 0, fileDay = 0;
  Today(year, month, day);
  bool stamped = FileDate(VisitFileName, fileYear, fileMonth, fileDay);
  if (close(fd) != 0 && errno != EINTR) RunError(DosErrorFromErrno(errno));
  if (!stamped) return;
  if (fileYear == year && fileMonth == month && fileDay == day) return;
  // Nodes entering at the same moment may both find yesterday's list; the one
  // that deletes it second finds it gone, which is no failure.
  if (unlink(ResolveExisting(VisitFileName).c_str()) != 0 && errno != ENOENT) RunError(DosErrorFromErrno(errno));
}

bool FindOrAddVisitor() { return FindOrAddVisitorNamed(VisitName()); }

bool FindOrAddVisitorNamed(const std::string& name) {
  const bool found = TextFileHasLine(VisitFileName, name);
  if (!found) AppendLine(VisitFileName, name, false);
  return found;
}
