# ending.py -- timing how fast a process ends after a close, a signal or a lost display, on a busy machine
#
# A process that must end within a limit is timed from the act that ends it to
# its exit. On a loaded machine the time also holds waits that are not the
# program's: its main thread, the X server and this test runnable but without
# a CPU. Linux counts those waits per thread (/proc/PID/schedstat). Ending
# itself takes time the program cannot shorten: every thread of it must be
# scheduled once to die and its memory be given back; a twin of it killed
# outright in the same run (killed_end) measures that floor. A miss that
# those waits and that floor explain is measured again, on a fresh run; a
# miss they do not explain fails at once. Only a time within the limit
# passes: the waits and the floor never excuse a slow end.
import os
import signal
import threading
import time

ATTEMPTS = 3


class Starved(AssertionError):
    """Over the limit, but by less than the time spent waiting for a CPU."""


def cpu_wait_ns(pid, tid=None):
    """Nanoseconds thread tid of pid (its main thread by default) has spent
    runnable but not running; None where the kernel does not say."""
    path = '/proc/%d/task/%d/schedstat' % (pid, tid) if tid else '/proc/%d/schedstat' % pid
    try:
        with open(path) as f:
            return int(f.read().split()[1])
    except (OSError, IndexError, ValueError):
        return None


def killed_end(proc):
    """Seconds proc takes to end once sent SIGKILL (it is reaped): the floor
    of any end of a process like it on this machine at this moment."""
    t0 = time.monotonic()
    proc.kill()
    os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT)
    took = time.monotonic() - t0
    proc.wait()
    return took


def end_within(proc, act, limit, what, others=(), floor=None):
    """Calls act() (which must make proc end; None when it is ending already), waits for proc to end and
    returns (exit status, seconds taken). Raises AssertionError when proc ran
    on for 5 s (killed), and when it took over limit: Starved if the CPU waits
    of proc's main thread, of the processes others and of this thread over
    that time, with floor() (when given, called only after a miss: the
    seconds a twin of proc takes to end when killed, as killed_end measures
    it), account for the excess."""
    me = threading.get_native_id()
    threads = [(proc.pid, None), (os.getpid(), me)] + [(pid, None) for pid in others]
    before = [cpu_wait_ns(pid, tid) for pid, tid in threads]
    guard = threading.Timer(5.0, proc.kill)
    guard.start()
    t0 = time.monotonic()
    if act is not None:
        act()
    try:
        # Waits without reaping (a timed wait would poll, and blur the time):
        # the ended process keeps its counts until it is reaped below.
        os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT)
        took = time.monotonic() - t0
        after = [cpu_wait_ns(pid, tid) for pid, tid in threads]
    finally:
        guard.cancel()
    status = proc.wait()
    if status == -signal.SIGKILL:
        raise AssertionError('%s: still running 5 s later (killed)' % what)
    if took > limit:
        waited = sum(a - b for a, b in zip(after, before) if a is not None and b is not None) / 1e9
        message = '%s: took %.0f ms to end (%.0f ms of it waiting for a CPU' % (what, took * 1000, waited * 1000)
        base = 0.0
        if floor is not None:
            base = floor()
            message += '; a twin killed outright took %.0f ms to end' % (base * 1000)
        raise (Starved if took - waited - base <= limit else AssertionError)(message + ')')
    return status, took


def measured(case, *args):
    """Runs case(*args) until it passes; one that missed only by CPU waits
    runs again, up to ATTEMPTS times in all."""
    for attempt in range(1, ATTEMPTS + 1):
        try:
            return case(*args)
        except Starved as e:
            if attempt == ATTEMPTS:
                raise AssertionError('%s, on each of %d tries' % (e, ATTEMPTS))
            print('%s: measuring again' % e)
