// Permission cases. Root reads and writes every file, so a case that needs a user
// who cannot gives up root first when the tests run as root; run by any other user
// it runs as it is, since that user's own read-only or unreadable file is refused.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// The user and group a case run by root becomes (nobody on Debian).
constexpr uid_t kUnprivilegedId = 65534;

// In a forked child: as root, becomes kUnprivilegedId (groups included); as any
// other user does nothing. False when root could not be given up.
bool LeaveRoot();

// Runs fn in a forked child that has left root. Its exit status: 0 when fn returns,
// kCouldNotLeaveRoot when root could not be given up, -1 when it ended otherwise.
constexpr int kCouldNotLeaveRoot = 200;
int ExitStatusWithoutRoot(const std::function<void()>& fn);

// As root, gives the directory and everything below it to kUnprivilegedId, so that a
// child that left root works there as the owner; as any other user does nothing.
// False when something could not be handed over.
bool HandTreeToUnprivileged(const std::string& dir);

// A group other than this process's own that it may give a file (any group for root,
// else one of its supplementary groups), for the cases that a file keeps its group
// when rewritten; -1 when there is none.
gid_t OtherGroupForFiles();

// Gives path that group and that mode; false when either cannot be set.
bool SetGroupAndMode(const std::string& path, gid_t group, mode_t mode);

// The group and mode bits of path as "gid 0640" (octal), for comparing in one line.
std::string GroupAndMode(const std::string& path);
