// The caller on standard input/output, as BBS software starts doors on Unix.
#include <unistd.h>

#include "door/links/link.h"

namespace {

class StdioLink : public FdLink {
 public:
  StdioLink() : FdLink(STDIN_FILENO, STDOUT_FILENO, false) {
    // Under a pseudo-terminal the line discipline must not echo, edit lines or
    // translate CR and LF; one device is set once even when both ends share it.
    MakeRaw(STDIN_FILENO, InMode);
    if (!SameFile(STDIN_FILENO, STDOUT_FILENO)) MakeRaw(STDOUT_FILENO, OutMode);
  }
  bool UsesStdio() const override { return true; }
};

}  // namespace

std::unique_ptr<Link> OpenStdioLink() { return std::make_unique<StdioLink>(); }
