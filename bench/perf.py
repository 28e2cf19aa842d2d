#!/usr/bin/env python3
"""The module's performance beside what the machine does anyway.

Builds a release build (build-perf/, or --build DIR as it stands) and measures,
interleaved with its anchor and as medians over the rounds:
  - start-up to the caller's first byte on a pty, beside a C++ hello-world built
    with the same compiler and flags (three mansions);
  - the round trip of a key answered on a pty (a room move), beside `cat` echoing
    on a raw pty, and for information that of a stand-in making only a room
    move's system calls (the poll, the key's read, the room's open, read and
    close, the screen's write);
  - the daily visit check over 10^6 names, beside `grep -Fxic NAME`, and its peak
    memory at 10^7 names beside that at 10^6;
  - the peak memory of a whole visit beside the hello-world's;
  - with strace: the opens of GHOST.DAT and MANSION.DAT before the first screen,
    the ioctl calls per key answered and the writes per screen;
  - the processor time of a 10 s key wait.
It prints one table: figure, value, anchor, ratio, goal. Not a test.

Usage: bench/perf.py [--build DIR] [--anchors DIR] [--rounds N] [--names N]
                     [--strace-summary]
--anchors names the directory of glmr_hello and the other helpers (default: the
build's own), so an older build can be measured against the same anchors; the
visit check is measured only when the build has its glmr_visit_check.
--strace-summary prints `strace -c -f` of one whole scripted visit and nothing else.
"""
import argparse
import os
import pty
import re
import resource
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import tty

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PLAYER_SIZE = 236


# ------------------------------------------------------------ files of a visit

def pstring(text, capacity):
    data = text.encode("cp437")[:capacity]
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def room(name, lines=(), exits=(0, 0, 0, 0, 0, 0)):
    body = pstring(name, 40)
    lines = list(lines) + [""] * (6 - len(lines))
    for line in lines:
        body += pstring(line, 80)
    return body + struct.pack("<6h", *exits)


def ghost(name, gift=1, times=10):
    return pstring(name, 40) + struct.pack("<Bh", gift, times)


def player_file():
    rec = bytearray(PLAYER_SIZE)
    struct.pack_into("<h", rec, 72, 30000)  # hit points: the fight cannot be lost
    struct.pack_into("<h", rec, 78, 1)      # maximum hit points: the skeleton's
    rec[82:83 + 5] = pstring("Sword", 5)
    struct.pack_into("<h", rec, 127, 10)    # level
    rec[179] = 1                            # class
    return bytes(PLAYER_SIZE) + bytes(rec)


def drop_file():
    lines = ["1", "3", "RIP NO", "FAIRY NO", "30", "Joe", "JOE", "TESTER", "1", "38400",
             "38400", "FOSSIL", "TRUE", "CLEAN MODE ON"]
    return "".join(l + "\r\n" for l in lines).encode()


class Host:
    """A program directory (a copy of glmr and its files) and a host directory."""

    def __init__(self, build, mansion):
        self.root = tempfile.mkdtemp(prefix="glmr_perf_")
        self.prog = os.path.join(self.root, "prog")
        self.host = os.path.join(self.root, "host")
        os.mkdir(self.prog)
        os.mkdir(self.host)
        self.glmr = os.path.join(self.prog, "glmr")
        shutil.copy(os.path.join(build, "glmr"), self.glmr)
        with open(os.path.join(self.host, "PLAYER.DAT"), "wb") as f:
            f.write(player_file())
        self.mansion = mansion
        if mansion == "starter":
            subprocess.run([os.path.join(build, "glmr-mansion"), "import",
                            os.path.join(TOP, "mansion", "starter.txt"), self.prog],
                           check=True, stdout=subprocess.DEVNULL)
        else:
            rooms, ghosts = MANSIONS[mansion]()
            with open(os.path.join(self.prog, "MANSION.DAT"), "wb") as f:
                f.write(b"".join(rooms))
            with open(os.path.join(self.prog, "GHOST.DAT"), "wb") as f:
                f.write(b"".join(ghosts))
        self.fresh()

    def fresh(self):
        """A first entry today again: the drop file as the host wrote it, no visit list."""
        with open(os.path.join(self.host, "INFO.1"), "wb") as f:
            f.write(drop_file())
        try:
            os.unlink(os.path.join(self.prog, "GLMR.DAT"))
        except FileNotFoundError:
            pass

    def argv(self):
        return [self.glmr, "/N1", "/P" + self.host]

    def remove(self):
        shutil.rmtree(self.root)


def sparse_mansion():
    # Full-size files with one named ghost and one named room.
    ghosts = [ghost("")] * 1002
    ghosts[1000] = ghost("Grey Lady")
    rooms = [room("")] * 501
    rooms[70] = room("Attic", ["Old trunks."])
    return rooms, ghosts


def named_mansion():
    ghosts = [ghost("")] + [ghost("Ghost %d" % i) for i in range(1, 1002)]
    rooms = [room("")] + [room("Room %d" % i, ["A room."], (1, 1, 0, 0, 0, 0))
                          for i in range(1, 501)]
    return rooms, ghosts


def walk_mansion():
    # Rooms 1 and 2 lead to each other; the ghost waits in room 3, out of reach.
    ghosts = [ghost("")] * 1002
    ghosts[7] = ghost("Grey Lady")
    rooms = [room("")] * 501
    rooms[1] = room("", ["A dusty hall.", "", "Cobwebs hang from the ceiling."], (2, 0, 0, 0, 0, 0))
    rooms[2] = room("", ["A cold library."], (0, 1, 0, 0, 0, 0))
    rooms[3] = room("Attic", ["Old trunks everywhere."])
    return rooms, ghosts


MANSIONS = {"sparse": sparse_mansion, "named": named_mansion, "walk": walk_mansion}


# ------------------------------------------------------------------ pty helpers

def spawn(argv, cwd=None, raw_child=False):
    pid, fd = pty.fork()
    if pid == 0:
        try:
            if cwd:
                os.chdir(cwd)
            if raw_child:
                tty.setraw(0)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    return pid, fd


def read_some(fd, timeout):
    r, _, _ = select.select([fd], [], [], timeout)
    if not r:
        return None
    try:
        return os.read(fd, 65536)
    except OSError:
        return b""


def read_until(fd, text, timeout=20.0):
    deadline = time.monotonic() + timeout
    got = b""
    while text not in got:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError("timed out waiting for %r; got %r" % (text, got[-300:]))
        chunk = read_some(fd, left)
        if chunk is None:
            continue
        if not chunk:
            raise RuntimeError("the program ended waiting for %r; got %r" % (text, got[-300:]))
        got += chunk
    return got


def drain_exit(pid, fd, timeout=20.0):
    """Reads until the child has gone; its rusage."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        chunk = read_some(fd, 0.5)
        if chunk == b"":
            break
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            os.close(fd)
            return usage
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return usage


def first_byte_ms(argv, cwd=None):
    """Milliseconds from the start of a program on a new pty to its first byte there."""
    out = tempfile.mktemp(prefix="glmr_perf_measure_")
    subprocess.run([MEASURE, "--first-byte", out] + argv, cwd=cwd, check=True)
    with open(out) as f:
        us = int(f.read())
    os.unlink(out)
    return us / 1000.0


# ------------------------------------------------------------ a scripted visit

PROMPT_ROOM = b"] :"


class Visit:
    """Drives a visit on the walk mansion: gate, fight, then room moves, then home."""

    def __init__(self, host, prefix=()):
        host.fresh()
        self.keys = 0
        self.pid, self.fd = spawn(list(prefix) + host.argv(), cwd=host.host)
        read_until(self.fd, b"Enter your choice, Joe")

    def key(self, k, expect):
        """Types a key and waits for its answer to hold expect; the answer."""
        os.write(self.fd, k)
        self.keys += 1
        return read_until(self.fd, expect)

    def to_the_rooms(self):
        self.key(b"E", b"Enter your choice, Joe")
        self.key(b"F", b"Enter your choice, Joe")
        while True:
            if b"blinding flash" in self.key(b"A", b"<PAUSE>"):
                self.key(b" ", PROMPT_ROOM)
                return
            self.key(b" ", b"Enter your choice, Joe")

    def move(self, k):
        """One room move; the milliseconds until the whole answer is in."""
        t0 = time.perf_counter_ns()
        self.key(k, PROMPT_ROOM)
        return (time.perf_counter_ns() - t0) / 1e6

    def home(self):
        os.write(self.fd, b"G")
        self.keys += 1
        return drain_exit(self.pid, self.fd)


def scripted_visit(host, moves, prefix=()):
    v = Visit(host, prefix)
    v.to_the_rooms()
    for i in range(moves):
        v.move(b"N" if i % 2 == 0 else b"S")
    usage = v.home()
    return v, usage


# --------------------------------------------------------------- measurements

MEASURE = None  # the glmr_measure launcher of the build


def measured(prefix_runner):
    """Runs a program under glmr_measure; its wall milliseconds and peak KiB."""
    out = tempfile.mktemp(prefix="glmr_perf_measure_")
    prefix_runner([MEASURE, out])
    with open(out) as f:
        kib, us, status = (int(x) for x in f.read().split())
    os.unlink(out)
    if status != 0:
        raise RuntimeError("a measured program ended with status %d" % status)
    return us / 1000.0, kib


def spawn_usage(argv):
    """Wall milliseconds and peak resident KiB of one process, its output discarded."""
    def run(prefix):
        full = prefix + argv
        pid = os.posix_spawn(full[0], full, os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)])
        os.waitpid(pid, 0)
    return measured(run)


def visit_list(path, count):
    with open(path, "wb") as f:
        block = 100000
        for start in range(0, count, block):
            f.write(b"".join(b"Player Number %d\r\n" % i for i in range(start, min(count, start + block))))


def strace_lines(argv_runner, trace):
    out = tempfile.mktemp(prefix="glmr_perf_strace_")
    argv_runner([shutil.which("strace"), "-f", "-qq", "-e", "trace=" + trace, "-o", out])
    with open(out) as f:
        lines = f.read().splitlines()
    os.unlink(out)
    return lines


def opens_before_first_screen(host):
    def runner(prefix):
        v = Visit(host, prefix)
        os.kill(v.pid, signal.SIGKILL)
        drain_exit(v.pid, v.fd)
    lines = strace_lines(runner, "open,openat,write")
    ghost_opens = room_opens = 0
    for line in lines:
        if re.search(r"\bwrite\(1,", line):
            break
        if "GHOST.DAT" in line.upper() and "open" in line:
            ghost_opens += 1
        if "MANSION.DAT" in line.upper() and "open" in line:
            room_opens += 1
    return ghost_opens, room_opens


def syscalls_per_key(host, moves):
    visit = {}

    def runner(prefix):
        visit["v"], _ = scripted_visit(host, moves, prefix)
    lines = strace_lines(runner, "ioctl,read,write")
    key_reads = [i for i, l in enumerate(lines) if re.search(r"\bread\(0,", l) and not re.search(r"= -1", l)]
    between = lines[key_reads[0]:key_reads[-1]]
    ioctls = sum(1 for l in between if "ioctl(" in l)
    writes = sum(1 for l in lines if re.search(r"\bwrite\(1,", l))
    keys = visit["v"].keys
    return ioctls / max(1, len(key_reads) - 1), writes / (keys + 1)


def idle_cpu(host, seconds=10.0):
    v = Visit(host)

    def cpu():
        with open("/proc/%d/stat" % v.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    before = cpu()
    time.sleep(seconds)  # the measured idle period
    after = cpu()
    os.kill(v.pid, signal.SIGKILL)
    drain_exit(v.pid, v.fd)
    return after - before


def median(xs):
    return statistics.median(xs)


def build(args):
    if args.build:
        return os.path.abspath(args.build)
    out = os.path.join(TOP, "build-perf")
    subprocess.run(["cmake", "-S", TOP, "-B", out, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DGLMR_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", out, "glmr", "glmr-mansion", "glmr_hello", "glmr_hello_linked",
                    "glmr_visit_check", "glmr_measure", "glmr_syscall_floor"],
                   check=True, stdout=subprocess.DEVNULL)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", help="a build directory to measure as it stands")
    ap.add_argument("--anchors", help="the directory of glmr_hello and the other helpers "
                    "(default: the build)")
    ap.add_argument("--rounds", type=int, default=31)
    ap.add_argument("--names", type=int, default=10**6, help="names in the visit list")
    ap.add_argument("--strace-summary", action="store_true")
    args = ap.parse_args()
    out = build(args)
    anchors = os.path.abspath(args.anchors or out)
    hello = os.path.join(anchors, "glmr_hello")
    check = os.path.join(out, "glmr_visit_check")
    global MEASURE
    MEASURE = os.path.join(anchors, "glmr_measure")
    rows = []
    mansions = ("walk",) if args.strace_summary else ("starter", "sparse", "named", "walk")
    hosts = {m: Host(out, m) for m in mansions}
    try:
        if args.strace_summary:
            summary = tempfile.mktemp(prefix="glmr_perf_strace_")
            scripted_visit(hosts["walk"], 20, [shutil.which("strace"), "-c", "-f", "-o", summary])
            with open(summary) as f:
                sys.stdout.write(f.read())
            os.unlink(summary)
            return

        # Start-up: each round one run of the module and one of hello, in turn; for
        # information, the starter rounds also run a hello-world linked as glmr is.
        linked = os.path.join(anchors, "glmr_hello_linked")
        for name, label in (("starter", "starter mansion"), ("sparse", "sparse mansion"),
                            ("named", "every record named")):
            h = hosts[name]
            ours, theirs, theirs_linked = [], [], []
            for _ in range(args.rounds):
                h.fresh()
                ours.append(first_byte_ms(h.argv(), cwd=h.host))
                theirs.append(first_byte_ms([hello]))
                if name == "starter" and os.path.exists(linked):
                    theirs_linked.append(first_byte_ms([linked]))
            rows.append(("start-up to first byte, " + label, median(ours), "ms",
                         median(theirs), "hello", "<= 1.1x", 1.1))
            if theirs_linked:
                rows.append(("  (information) the same, starter, vs hello linked as glmr",
                             median(ours), "ms", median(theirs_linked), "hello'", "-", None))

        # Key answers: a visit in the rooms, each move followed by one cat echo and
        # one answer of the stand-in that makes only a room move's system calls.
        v = Visit(hosts["walk"])
        v.to_the_rooms()
        cat_pid, cat_fd = spawn([shutil.which("cat")], raw_child=True)
        floor_pid, floor_fd = spawn([os.path.join(anchors, "glmr_syscall_floor"),
                                     os.path.join(hosts["walk"].prog, "MANSION.DAT")])
        time.sleep(0.3)  # raw mode is set before cat starts; a key typed earlier is cooked
        os.write(cat_fd, b"x")
        read_until(cat_fd, b"x")
        ours, theirs, floor = [], [], []
        for i in range(max(args.rounds, 101)):
            ours.append(v.move(b"N" if i % 2 == 0 else b"S"))
            t0 = time.perf_counter_ns()
            os.write(cat_fd, b"x")
            read_until(cat_fd, b"x", 5)
            theirs.append((time.perf_counter_ns() - t0) / 1e6)
            t0 = time.perf_counter_ns()
            os.write(floor_fd, b"x")
            read_until(floor_fd, PROMPT_ROOM)
            floor.append((time.perf_counter_ns() - t0) / 1e6)
        v.home()
        for pid, fd in ((cat_pid, cat_fd), (floor_pid, floor_fd)):
            os.kill(pid, signal.SIGKILL)
            drain_exit(pid, fd)
        rows.append(("key to answer (a room move)", median(ours), "ms", median(theirs), "cat",
                     "<= 1.2x", 1.2))
        rows.append(("  (information) a stand-in making only its system calls", median(floor),
                     "ms", median(theirs), "cat", "-", None))

        # The daily visit check beside grep, and its memory at ten times the names.
        if not os.path.exists(check):
            print("(no %s in the build: the visit check is left out)" % check)
        else:
            lists = tempfile.mkdtemp(prefix="glmr_perf_list_")
            try:
                small = os.path.join(lists, "small")
                big = os.path.join(lists, "big")
                os.mkdir(small)
                os.mkdir(big)
                visit_list(os.path.join(small, "GLMR.DAT"), args.names)
                visit_list(os.path.join(big, "GLMR.DAT"), args.names * 10)
                last = "Player Number %d" % (args.names - 1)
                last_big = "Player Number %d" % (args.names * 10 - 1)
                # A process's peak memory moves by some 100 KiB from run to run (where
                # address randomisation puts its libraries decides how many pages each
                # fault maps in), so both sizes are measured the same number of times,
                # in turn.
                ours, theirs, mem_small, mem_big = [], [], [], []
                for _ in range(args.rounds):
                    ms, rss = spawn_usage([check, small, last])
                    ours.append(ms)
                    mem_small.append(rss)
                    ms, _ = spawn_usage([shutil.which("grep"), "-Fxic", last + "\r",
                                        os.path.join(small, "GLMR.DAT")])
                    theirs.append(ms)
                    mem_big.append(spawn_usage([check, big, last_big])[1])
                rows.append(("visit check, %d names" % args.names, median(ours), "ms",
                             median(theirs), "grep", "<= 1.0x", 1.0))
                rows.append(("visit check peak memory, %d names" % (args.names * 10),
                             median(mem_big) / 1024, "MiB", median(mem_small) / 1024,
                             "%d names" % args.names, "<= 1.05x", 1.05))
            finally:
                shutil.rmtree(lists)

        # Peak memory of a whole visit beside hello's.
        ours, theirs = [], []
        for _ in range(max(3, args.rounds // 6)):
            ours.append(measured(lambda prefix: scripted_visit(hosts["walk"], 4, prefix))[1])
            theirs.append(spawn_usage([hello])[1])
        rows.append(("peak memory of a whole visit", median(ours) / 1024, "MiB",
                     median(theirs) / 1024, "hello", "<= 1.1x", 1.1))

        if shutil.which("strace"):
            counts = [opens_before_first_screen(hosts["sparse"]) for _ in range(5)]
            rows.append(("opens of GHOST.DAT before the first screen (sparse)",
                         median(c[0] for c in counts), "", None, "", "<= 3", 3))
            rows.append(("opens of MANSION.DAT before the first screen (sparse)",
                         median(c[1] for c in counts), "", None, "", "<= 3", 3))
            per_key, per_screen = syscalls_per_key(hosts["walk"], 20)
            rows.append(("ioctl calls per key answered", per_key, "", None, "", "0", 0))
            rows.append(("writes to the caller per (key waits + pauses + 1)", per_screen, "",
                         None, "", "1.00", 1.0))
        else:
            print("(strace is not installed: the system call counts are left out)")

        rows.append(("CPU during a 10 s key wait", idle_cpu(hosts["walk"]), "s", None, "",
                     "0.00 s", 0.0))
    finally:
        for h in hosts.values():
            h.remove()

    print("%-56s %12s %14s %8s  %-8s %s" % ("figure", "value", "anchor", "ratio", "goal", ""))
    for figure, value, unit, anchor, anchor_name, goal, limit in rows:
        if limit is None:
            print("%-56s %12s %14s %8s  %-8s" % (figure, "%.2f %s" % (value, unit),
                                                 "%.2f %s %s" % (anchor, unit, anchor_name),
                                                 "%.2fx" % (value / anchor), goal))
            continue
        if anchor is None:
            ratio_text, anchor_text, met = "", "", value <= limit + 1e-9
            value_text = ("%.2f %s" % (value, unit)).strip()
        else:
            ratio = value / anchor
            ratio_text = "%.2fx" % ratio
            anchor_text = "%.2f %s %s" % (anchor, unit, anchor_name)
            value_text = "%.2f %s" % (value, unit)
            met = ratio <= limit + 1e-9
        print("%-56s %12s %14s %8s  %-8s %s" % (figure, value_text, anchor_text, ratio_text, goal,
                                                "ok" if met else "MISSED"))


if __name__ == "__main__":
    main()
