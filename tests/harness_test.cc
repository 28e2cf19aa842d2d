// The end-to-end harness checked against small shell programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/host_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/vterm_screen.h"

namespace {

// The session starts the shell on construction, so each test describes its program's output,
// waiting and exit status in one script string.
PtySession Shell(const std::string& script) {
  return PtySession(std::vector<std::string>{"/bin/sh", "-c", script});
}

TEST(VtermScreen, ShowsCp437GlyphsAndKeepsRawBytes) {
  VtermScreen screen;
  // The space after \xBB also ends the hex escape, which would otherwise take in the b of box.
  screen.Feed("\xC9\xCD\xBB box \xB0\xDB");
  EXPECT_EQ(screen.Row(1), "╔═╗ box ░█");
  EXPECT_EQ(screen.Bytes(), "\xC9\xCD\xBB box \xB0\xDB");
  EXPECT_EQ(screen.Cell(1, 1).Text, "╔");
}

TEST(VtermScreen, CursorAndClearDoNotHome) {
  VtermScreen screen;
  // Rows and columns count from 1, so x lands in column 10 behind nine blanks and leaves the
  // cursor in column 11.
  screen.Feed("\x1b[5;10Hx");
  EXPECT_EQ(screen.Row(5), "         x");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 11);
  // Erasing the display must leave the cursor in row 5; DOS ANSI drivers move it to the top left
  // instead.
  screen.Feed("\x1b[2J");
  EXPECT_EQ(screen.Row(5), "");
  EXPECT_EQ(screen.CursorRow(), 5);
}

TEST(VtermScreen, ReportsPcColours) {
  struct Case {
    const char* sgr;
    // Colours are expected in PC order, where blue is 1 and red is 4, the reverse of SGR. Bold
    // adds 8 to the foreground: SGR 33 is PC colour 6, and 6 + 8 gives 14.
    int fg, bg;
    bool bold, blink;
  } cases[] = {
      {"\x1b[0m", 7, 0, false, false},
      {"\x1b[0;34;41m", 1, 4, false, false},    // blue on red
      {"\x1b[0;1;33m", 14, 0, true, false},     // bold brown is yellow
      {"\x1b[0;5;1;37;46m", 15, 3, true, true}, // blinking white on cyan
      {"\x1b[0;36;40m", 3, 0, false, false},
  };
  for (const Case& c : cases) {
    VtermScreen screen;
    screen.Feed(std::string(c.sgr) + "X");
    ScreenCell cell = screen.Cell(1, 1);
    EXPECT_EQ(cell.Text, "X") << EscapeBytes(c.sgr);
    EXPECT_EQ(cell.Foreground, c.fg) << EscapeBytes(c.sgr);
    EXPECT_EQ(cell.Background, c.bg) << EscapeBytes(c.sgr);
    EXPECT_EQ(cell.Bold, c.bold) << EscapeBytes(c.sgr);
    EXPECT_EQ(cell.Blink, c.blink) << EscapeBytes(c.sgr);
  }
}

TEST(PtySession, ShowsOutputAndGivesExitStatus) {
  // The doubled backslashes leave the octal escapes for the shell's printf to decode. Octal 316 is
  // byte 0xCE, the CP437 double cross.
  PtySession s = Shell("printf 'hello\\033[5;10Hthere\\316'; exit 3");
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor("there")) << s.ScreenDump();
  // The wait for "there" can succeed before the final byte arrives, so the screen is compared only
  // after the program has ended.
  EXPECT_EQ(s.WaitExit(), 3);
  EXPECT_EQ(s.Screen().Row(1), "hello");
  EXPECT_EQ(s.Screen().Row(5), "         there╬");
  EXPECT_NE(s.Bytes().find("there\xCE"), std::string::npos);
}

TEST(PtySession, TypedKeysReachTheProgram) {
  // "ready" is printed only once raw mode is on and echo is off, so keys typed after it reach dd
  // at once, without needing a line end.
  PtySession s = Shell("stty raw -echo; printf 'ready\\n'; x=$(dd bs=1 count=3 2>/dev/null); "
                       "printf '<%s>' \"$x\"");
  ASSERT_TRUE(s.WaitFor("ready")) << s.ScreenDump();
  ASSERT_TRUE(s.Type("abc"));
  // The program adds the angle brackets, so an echo of the typed keys alone could not satisfy this
  // wait.
  EXPECT_TRUE(s.WaitForBytes("<abc>")) << s.ScreenDump();
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(PtySession, HangupSendsSighup) {
  // The trap is in place before "waiting" appears, so the hangup cannot overtake it. Status 1
  // would mean that read merely ended, without the trap running.
  PtySession s = Shell("trap 'exit 42' HUP; printf 'waiting'; read x; exit 1");
  ASSERT_TRUE(s.WaitFor("waiting")) << s.ScreenDump();
  s.Hangup();
  EXPECT_EQ(s.WaitExit(), 42);
  EXPECT_FALSE(s.Type("x"));
}

TEST(PtySession, ReportsSignalsAndTimeouts) {
  PtySession killed = Shell("printf 'up'; read x");
  ASSERT_TRUE(killed.WaitFor("up")) << killed.ScreenDump();
  ASSERT_TRUE(killed.Signal(SIGTERM));
  EXPECT_EQ(killed.WaitExit(), PtySession::SignalStatus(SIGTERM));

  PtySession stuck = Shell("read x");
  // Nothing is ever typed, so read blocks past the 200 ms limit. A later wait with the default
  // limit must report the same result.
  EXPECT_EQ(stuck.WaitExit(std::chrono::milliseconds(200)), PtySession::kTimedOut);
  EXPECT_EQ(stuck.WaitExit(), PtySession::kTimedOut);
  EXPECT_FALSE(stuck.WaitFor("never", std::chrono::milliseconds(50)));
}

TEST(PtySession, MissingProgramDoesNotStart) {
  PtySession s(std::vector<std::string>{"/nonexistent/program"});
  EXPECT_FALSE(s.Started());
  EXPECT_EQ(s.WaitExit(), 127);
}

TEST(PtySession, EnvironmentDirectoryAndLocale) {
  HostFixture fx("");
  PtyOptions o;
  o.Argv = {"/bin/sh", "-c", "printf '%s|%s|%s|%s|' \"$LC_ALL\" \"$TERM\" \"$EXTRA\" \"$(pwd)\"; "
                             "stty size"};
  o.Directory = fx.HostDir();
  o.Environment = {{"EXTRA", "yes"}};
  PtySession s(o);
  // The terminal size, rows before columns, is printed last, so once it shows, the text checked
  // next has arrived too.
  ASSERT_TRUE(s.WaitFor("25 80")) << s.ScreenDump();
  EXPECT_TRUE(s.Screen().Contains("C|xterm|yes|" + fx.HostDir() + "|")) << s.ScreenDump();
  EXPECT_EQ(s.WaitExit(), 0);

  o.Locale = "C.UTF-8";
  // These three octal bytes are one UTF-8 character, so they must show as a single glyph here, not
  // as three CP437 ones.
  o.Argv = {"/bin/sh", "-c", "printf '\\342\\225\\224 %s' \"$LANG\""};
  PtySession utf8(o);
  EXPECT_TRUE(utf8.WaitFor("╔ C.UTF-8")) << utf8.ScreenDump();
}

// A caller on a socket: stdin/stdout are one end of a socketpair, the terminal stays the
// program's own, and an extra descriptor is kept at a chosen number. In the descriptor
// list 3 is the directory ls itself opens; nothing else of this process leaks through.
TEST(PtySession, StandardStreamsAndInheritedDescriptors) {
  int link[2], extra[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, extra), 0);
  PtyOptions o;
  o.Argv = {"/bin/sh", "-c",
            "read line; printf 'got %s' \"$line\"; printf 'on tty' >/dev/tty; "
            "printf 'fd7' >&7; { printf 'fds '; ls /proc/self/fd | tr '\\n' ' '; } >/dev/tty"};
  o.StdinFd = link[1];
  o.StdoutFd = link[1];
  // The first number is the descriptor in this process, the second the one the script writes to
  // with >&7.
  o.InheritFds = {{extra[1], 7}};
  PtySession s(o);
  // These ends may be closed only after the session has started, since the program receives its
  // descriptors from them.
  close(link[1]);
  close(extra[1]);
  ASSERT_EQ(write(link[0], "ping\n", 5), 5);
  ASSERT_TRUE(s.WaitForBytes("fds 0 1 2 3 7 ")) << s.ScreenDump();
  EXPECT_EQ(s.Screen().Row(1), "on ttyfds 0 1 2 3 7");
  EXPECT_EQ(s.WaitExit(), 0);
  std::string reply(64, '\0');
  ssize_t n = read(link[0], reply.data(), reply.size());
  ASSERT_GT(n, 0);
  EXPECT_EQ(reply.substr(0, n), "got ping");
  n = read(extra[0], reply.data(), reply.size());
  ASSERT_GT(n, 0);
  EXPECT_EQ(reply.substr(0, n), "fd7");
  close(link[0]);
  close(extra[0]);
}

TEST(HostFixture, CopiesTheProgramAndWritesHostFiles) {
  // Declared outside the block so that the directory's removal can be checked after the fixture is
  // destroyed.
  std::string path;
  {
    HostFixture fx("/bin/true");
    path = fx.Root();
    EXPECT_EQ(access(fx.Program().c_str(), X_OK), 0);
    EXPECT_EQ(fx.ListDir("prog"), std::vector<std::string>{"true"});
    fx.WriteInfo(2, {"12", "3"});
    EXPECT_EQ(fx.ReadFile(fx.Host("INFO.2")), "12\r\n3\r\n");
    EXPECT_FALSE(fx.ReadFile("host/none").has_value());
  }
  EXPECT_FALSE(access(path.c_str(), F_OK) == 0) << path;
}

TEST(HostFixture, RunsTheCopyInTheHostDirectory) {
  HostFixture fx("/bin/sh");
  // With no argument after the -c script, $0 is the name the shell was started by, which shows
  // that the copy ran.
  PtySession s(fx.RunOptions({"-c", "printf '%s in %s' \"$0\" \"$(pwd)\""}));
  ASSERT_TRUE(s.WaitFor(" in ")) << s.ScreenDump();
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Screen().Row(1), fx.Program() + " in " + fx.HostDir());
  EXPECT_EQ(fx.Program(), fx.Prog("sh"));
}

TEST(HostFixture, PlayerRecordFields) {
  HostFixture fx("");
  fx.MakePlayerFile(3);
  fx.SetPlayerInt8(1, 10, -2);
  fx.SetPlayerInt16(1, 20, -300);
  fx.SetPlayerInt32(1, 30, 100000);
  fx.SetPlayerString(2, 40, "Name");
  std::string file = fx.ReadFile(fx.Host("PLAYER.DAT")).value();
  ASSERT_EQ(file.size(), 3u * kPlayerRecordSize);
  EXPECT_EQ(fx.PlayerInt8(1, 10), -2);
  EXPECT_EQ(fx.PlayerInt16(1, 20), -300);
  EXPECT_EQ(fx.PlayerInt32(1, 30), 100000);
  EXPECT_EQ(fx.PlayerString(2, 40), "Name");
  // Record 1 starts at byte 236. The value -300 is 0xFED4, stored low byte first as D4 FE.
  EXPECT_EQ(file.substr(236 + 20, 2), std::string("\xD4\xFE"));
  // The byte right after the 8-bit field at 10 must keep its fill pattern, proving that the setter
  // wrote one byte only.
  EXPECT_EQ(static_cast<uint8_t>(file[236 + 11]), PlayerPatternByte(1, 11));
  EXPECT_NE(PlayerPatternByte(0, 5), PlayerPatternByte(1, 5));
}

TEST(HostFixture, MansionAndGhostFiles) {
  HostFixture fx("");
  RoomSpec hall{"Hall", {"line one", "line two"}, {2, 0, 0, 0, 0, -1}};
  fx.WriteMansion({{1, hall}});
  fx.WriteGhosts({{5, GhostSpec{"Boo", 3, 250}}}, 10);
  std::string rooms = fx.ReadFile(fx.Prog("MANSION.DAT")).value();
  ASSERT_EQ(rooms.size(), 501u * kRoomRecordSize);
  // Strings are stored as a length byte followed by the text; room 1 starts at 539, one record
  // into the file.
  EXPECT_EQ(rooms.substr(539, 5), std::string("\x04Hall", 5));
  EXPECT_EQ(rooms.substr(539 + 122, 9), std::string("\x08line two"));
  // Exits are 16-bit values from offset 527, so the sixth is at 527 + 5 * 2 = 537. The explicit
  // length keeps the zero byte in the expected string.
  EXPECT_EQ(rooms.substr(539 + 527, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(rooms.substr(539 + 537, 2), std::string("\xFF\xFF"));
  EXPECT_EQ(rooms.substr(0, 539), std::string(539, '\0'));
  RoomSpec back = fx.ReadRoom(1);
  EXPECT_EQ(back.Name, "Hall");
  EXPECT_EQ(back.Description[1], "line two");
  EXPECT_EQ(back.Exits, hall.Exits);
  std::string ghosts = fx.ReadFile(fx.Prog("GHOST.DAT")).value();
  ASSERT_EQ(ghosts.size(), 10u * kGhostRecordSize);
  // The literal is split because B is a hex digit and would otherwise join the \x03 escape.
  EXPECT_EQ(ghosts.substr(5 * 44, 4), std::string("\x03" "Boo"));
  // Level 3 takes one byte at offset 41, then 250 follows as the 16-bit value FA 00.
  EXPECT_EQ(ghosts.substr(5 * 44 + 41, 3), std::string("\x03\xFA\x00", 3));
  EXPECT_EQ(fx.ReadGhost(5).Times, 250);
  // Index 20 lies past the ten records written, and reading it gives an empty name.
  EXPECT_EQ(fx.ReadGhost(20).Name, "");
}

}  // namespace
