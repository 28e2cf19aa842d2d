#!/usr/bin/env python3
"""Measures the door probe's links: processor time of a process waiting for a key,
the time from a hang-up to the exit beyond the ending's own wait, write calls
per screen, and a caller who stops reading (processor time while the door's
writes stand still, and the exit after one SIGTERM). Usage:
bench/link_measure.py BUILD_DIR"""
import os
import pty
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time


def read_until(fd, text, timeout=10.0):
    got = b""
    deadline = time.monotonic() + timeout
    while text not in got:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RuntimeError("timed out waiting for %r, got %r" % (text, got[-200:]))
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
    return got


def start(probe, args):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(probe, [probe] + args)
    return pid, fd


def idle_cpu(probe, seconds=10.0):
    pid, fd = start(probe, ["--script=l:Ready;key;exit"])
    read_until(fd, b"Ready")
    time.sleep(seconds)  # the measured idle period
    os.write(fd, b"x")
    read_until(fd, b"K120")
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    return usage.ru_utime + usage.ru_stime, status


def hangup_overshoot(probe, script, wait, rounds=5):
    extra = []
    for _ in range(rounds):
        pid, fd = start(probe, ["--script=" + script])
        read_until(fd, b"screen 2" if script == "flood" else b"Ready")
        t0 = time.monotonic()
        os.close(fd)  # the caller hangs up
        os.waitpid(pid, 0)
        extra.append(time.monotonic() - t0 - wait)
    return min(extra), max(extra)


def writes_per_screen(probe, with_key, screens=20):
    # The probe writes screens (each followed by a key wait when with_key); strace
    # counts the write calls on the caller's descriptor.
    step = "screen;key" if with_key else "screen"
    steps = ";".join([step] * screens) + ";exit"
    out = tempfile.mktemp()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("strace", ["strace", "-f", "-e", "trace=write,writev", "-o", out, probe,
                             "--script=" + steps])
    got = b""
    answered = 0
    try:
        while True:
            r, _, _ = select.select([fd], [], [], 10)
            if not r:
                break
            got += os.read(fd, 65536)
            shown = got.count(b"Row 23 of screen")
            while with_key and answered < shown:
                os.write(fd, b"x")
                answered += 1
    except OSError:
        pass
    os.waitpid(pid, 0)
    with open(out) as f:
        calls = [l for l in f if " write(1," in l or " writev(1," in l]
    os.unlink(out)
    return len(calls) / screens


def stuck_caller(probe, seconds=5.0):
    # The caller reads up to Ready, then nothing: the probe's screens (about 120 KiB)
    # fill the terminal. Then one SIGTERM; an old door could stay for ever, so the
    # wait for its exit is bounded.
    pid, fd = start(probe, ["--script=l:Ready;key" + ";screen" * 64])
    read_until(fd, b"Ready")
    os.write(fd, b"x")
    time.sleep(0.5)  # the screens fill the terminal
    before = cpu_ticks(pid)
    time.sleep(seconds)  # the measured stuck period
    stuck = (cpu_ticks(pid) - before) / os.sysconf("SC_CLK_TCK")
    t0 = time.monotonic()
    os.kill(pid, signal.SIGTERM)
    exited = None
    while time.monotonic() - t0 < 15:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            exited = time.monotonic() - t0
            break
        time.sleep(0.01)
    if exited is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(fd)
    return stuck, exited


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-links"
    work = tempfile.mkdtemp()
    probe = os.path.join(work, "door_probe")
    shutil.copy(os.path.join(build, "door_probe"), probe)
    try:
        cpu, status = idle_cpu(probe)
        print("idle key wait of 10 s: %.4f s of processor time (exit status %d)" % (cpu, status))
        lo, hi = hangup_overshoot(probe, "l:Ready;key", 3)
        print("hang-up during a key wait: exit %.3f..%.3f s after the 3 s wait" % (lo, hi))
        lo, hi = hangup_overshoot(probe, "flood", 5)
        print("hang-up while writing: exit %.3f..%.3f s after the 5 s wait" % (lo, hi))
        stuck, exited = stuck_caller(probe)
        print("caller stops reading: %.4f s of processor time in 5 s of stuck output" % stuck)
        print("one SIGTERM while stuck: %s" % ("exit after %.2f s (the ending's wait is 5 s)" % exited
                                              if exited is not None else "no exit within 15 s"))
        if shutil.which("strace"):
            print("write calls per screen, each followed by a key wait: %.2f"
                  % writes_per_screen(probe, True))
            print("write calls per screen, screens back to back: %.2f"
                  % writes_per_screen(probe, False))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
