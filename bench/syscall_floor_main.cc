// A stand-in for the module on a pty that makes the system calls of a room move and
// does nothing else: the floor under the key-answer figure. Each key is waited for
// in poll beside a wake-up pipe, read, answered with a fresh read of one room
// record (open, read, close) and one write of a screen's worth of bytes, and the
// line is looked at before the next wait.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glmr_syscall_floor ROOMFILE\n");
    return 2;
  }
  // The module opens its files by name in its own directory: so does the stand-in.
  std::string room = argv[1];
  const size_t slash = room.rfind('/');
  if (slash != std::string::npos) {
    if (chdir(room.substr(0, slash + 1).c_str()) != 0) return 1;
    room.erase(0, slash + 1);
  }
  termios mode;
  if (tcgetattr(0, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(0, TCSANOW, &mode);
  }
  int wake[2];
  if (pipe(wake) != 0) return 1;
  // About as long as a room's screen, ending in the room prompt's last characters.
  const std::string answer = "\r\n\x1b[2J\x1b[H" + std::string(340, 'x') + "] :";
  char key[4096];
  char record[539];
  for (;;) {
    pollfd fds[3] = {{wake[0], POLLIN, 0}, {0, POLLIN, 0}, {-1, POLLIN, 0}};
    if (poll(fds, 3, 180000) < 0) return 1;
    if (read(0, key, sizeof key) <= 0) return 0;
    const int fd = open(room.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || pread(fd, record, sizeof record, 539) < 0 || close(fd) != 0) return 1;
    if (write(1, answer.data(), answer.size()) < 0) return 0;
    pollfd line{0, POLLIN | POLLRDHUP, 0};
    poll(&line, 1, 0);
  }
}
