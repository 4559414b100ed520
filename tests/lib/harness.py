# harness.py -- what every scripted test shares: the frame's size, one way to wait for a condition, patience under load
#
# The scripts in this folder import it as a sibling (a script's own folder is
# on Python's path); scripts/bench-report puts this folder on its path once.
import os
import time

# The game's frame: the maze (35 x 28 + 1 wide, 30 x 28 high) and the panel.
FRAME_W, FRAME_H = 1180, 840


class Fail(AssertionError):
    """A check that did not hold; the scripts print it as one line."""


def patience(seconds):
    """seconds, stretched by the machine's load: a wait that only bounds how
    long a test waits for something to happen (never a time a test judges)
    gets as much more as the runnable processes outnumber the CPUs."""
    try:
        load = os.getloadavg()[0]
    except OSError:
        return seconds
    return seconds * max(1.0, load / (os.cpu_count() or 1))


def wait_for(test, timeout, what=None, poll=0.05):
    """Calls test() every poll seconds until it gives a true value, for at
    most patience(timeout) seconds, and returns that value. At the timeout it
    returns the last value given (false), or raises Fail(what) when what is
    given. test is called at least once, the last time at the deadline."""
    deadline = time.monotonic() + patience(timeout)
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() >= deadline:
            break
        time.sleep(poll)
    if what is not None:
        raise Fail(what)
    return value
