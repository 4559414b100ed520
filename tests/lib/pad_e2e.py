# pad_e2e.py -- a virtual gamepad steering the real SDL window: one code per push, the repeat, unplugged, away
#
# Drives pad_window_probe (the SDL backend with SDL's virtual joystick, see
# tests/pad_window_probe.cpp) in a private Xvfb. Times are the probe's own
# clock: when the game read each key, and when each command was done.
import os
import queue
import subprocess
import threading
import time

from Xlib import X
from harness import wait_for
from xsession import XSession

PROBE = os.environ['PAD_WINDOW_PROBE']
W, D, S, A = ord('w'), ord('d'), ord('s'), ord('a')


class Probe:
    def __init__(self, session):
        self.proc = subprocess.Popen([PROBE], env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.keys = []  # (code, time)
        threading.Thread(target=self._read, daemon=True).start()
        self.ready = self._wait('ready', 20)
        self.win = session.find_window('pad window probe', self.proc.pid, proc=self.proc)

    def _read(self):
        for line in self.proc.stdout:
            word, *values = line.split()
            if word == 'key':
                self.keys.append((int(values[0]), int(values[1])))
            else:
                self.lines.put((word, [int(v) for v in values]))

    def _wait(self, word, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                got, values = self.lines.get(timeout=0.1)
            except queue.Empty:
                if self.proc.poll() is not None:
                    raise AssertionError('the probe ended: %s' % self.proc.stderr.read())
                continue
            if got == word:
                return values[0]
        raise AssertionError('the probe did not answer %s' % word)

    def do(self, command):
        """Sends one command; returns the probe's clock once it is done (for
        gap, the longest gap)."""
        self.proc.stdin.write(command + '\n')
        self.proc.stdin.flush()
        gap = self._wait('gap', 10) if command == 'gap' else None
        done = self._wait('ok', 10)
        return done if gap is None else gap

    def keys_between(self, start, end=None):
        return [(c, t) for c, t in list(self.keys) if t >= start and (end is None or t <= end)]

    def close(self):
        self.proc.kill()
        self.proc.wait()


def settle(seconds):
    time.sleep(seconds)


def push(probe, on, off, hold=0.06):
    """A short push (shorter than the first repeat's delay); the codes it gave."""
    start = probe.do(on)
    settle(hold)
    probe.do(off)
    settle(0.35)
    return [c for c, _t in probe.keys_between(start)]


def plug_in(probe):
    """Plugs the pad in and waits until the window answers it: a push held
    until its first code (the backend opens the pad on its own thread)."""
    probe.do('attach')
    start = probe.do('button down 1')
    wait_for(lambda: probe.keys_between(start), 10, poll=0.02)
    probe.do('button down 0')
    if not probe.keys_between(start):
        raise AssertionError('a plugged-in pad was not picked up within 10 s')
    settle(0.4)


def check_pushes(probe):
    """Each D-pad button and each stick direction is one code per push; a
    stick push inside the dead zone is none."""
    cases = [('button up 1', 'button up 0', [W]), ('button right 1', 'button right 0', [D]),
             ('button down 1', 'button down 0', [S]), ('button left 1', 'button left 0', [A]),
             ('axis y -30000', 'axis y 0', [W]), ('axis x 30000', 'axis x 0', [D]),
             ('axis y 32767', 'axis y 0', [S]), ('axis x -32768', 'axis x 0', [A]),
             ('axis x 8000', 'axis x 0', []), ('axis y -9000', 'axis y 0', [])]
    for on, off, want in cases:
        got = push(probe, on, off)
        if got != want:
            raise AssertionError('%s, then %s: the game read %s, wanted %s' % (on, off, got, want))
    print('pad: every D-pad button and stick direction is one code per push; none inside the dead zone')


def check_repeat(probe):
    """Held for a second: the code at once, again after 250 ms, then every
    60 ms; back to centre, nothing more."""
    start = probe.do('axis x 30000')
    settle(1.0)
    end = probe.do('axis x 0')
    settle(0.4)
    keys = probe.keys_between(start)
    codes = [c for c, _t in keys]
    times = [t for _c, t in keys]
    if set(codes) != {D} or not 10 <= len(codes) <= 16:
        raise AssertionError('held a second: the game read %d codes %s' % (len(codes), sorted(set(codes))))
    first = times[1] - times[0]
    steps = [b - a for a, b in zip(times[1:], times[2:])]
    mean = sum(steps) / len(steps)
    if not 200 <= first <= 330 or not 50 <= mean <= 80:
        raise AssertionError('held: the repeat came after %d ms, then every %.0f ms (%s)' % (first, mean, steps))
    late = [t for t in times if t > end + 40]
    if late:
        raise AssertionError('back at centre at %d, codes still came at %s' % (end, late))
    print('pad: held for a second, %d codes: the second after %d ms, then every %.0f ms; none after the centre'
          % (len(codes), first, mean))


def check_unplugged(probe):
    """Pulled out while a push is held, the repeat stops."""
    start = probe.do('button left 1')
    settle(0.6)
    gone = probe.do('detach')
    settle(0.5)
    before = probe.keys_between(start, gone)
    after = [t for _c, t in probe.keys_between(gone + 40)]
    if len(before) < 3:
        raise AssertionError('held before the unplugging: only %d codes' % len(before))
    if after:
        raise AssertionError('unplugged at %d mid-hold, codes still came at %s' % (gone, after))
    print('pad: unplugged mid-hold after %d codes, none after' % len(before))


def check_away(session, probe):
    """When the window loses the focus mid-hold the repeat stops, nothing is
    typed while away, nor on coming back with the push still held; let go
    and pushed again, it steers."""
    dpy = session.dpy
    other = dpy.screen().root.create_window(0, 0, 100, 100, 0, dpy.screen().root_depth, X.InputOutput,
                                            X.CopyFromParent)
    other.map()
    dpy.sync()
    start = probe.do('button up 1')
    settle(0.5)
    session.xdotool('windowfocus', '--sync', str(other.id))
    away = probe.do('time')
    settle(0.5)
    session.xdotool('windowfocus', '--sync', str(probe.win.id))
    back = probe.do('time')
    settle(0.5)
    probe.do('button up 0')
    held = probe.keys_between(start, away)
    late = [t for _c, t in probe.keys_between(away + 40)]
    if len(held) < 3:
        raise AssertionError('held before the focus went: only %d codes' % len(held))
    if late:
        raise AssertionError('the focus went at %d and came back at %d; codes came at %s' % (away, back, late))
    settle(0.3)
    got = push(probe, 'button up 1', 'button up 0')
    if got != [W]:
        raise AssertionError('after coming back, a new push gave %s' % got)
    other.destroy()
    dpy.sync()
    session.xdotool('windowfocus', '--sync', str(probe.win.id))
    print('pad: the focus went mid-hold; nothing typed while away or on coming back held; then a push steers')


def check_comes_and_goes(session, probe):
    """Plugged in and out twenty times while keys are typed: the game's loop
    never stalls and every key arrives, in order."""
    start = probe.do('gap')  # resets the longest gap
    start = probe.do('time')
    typed = threading.Thread(target=session.xdotool, args=('key', '--delay', '50') + ('Up', 'Down') * 10)
    typed.start()
    for _ in range(20):
        probe.do('attach')
        probe.do('detach')
    typed.join()
    wait_for(lambda: len(probe.keys_between(start)) >= 20, 10)
    gap = probe.do('gap')
    codes = [c for c, _t in probe.keys_between(start)]
    if codes != [W, S] * 10:
        raise AssertionError('keys typed while a pad came and went: the game read %s' % codes)
    if gap > 500:
        raise AssertionError('the game loop stood still for %d ms while a pad came and went' % gap)
    print('pad: plugged in and out 20 times; 20 typed keys arrived in order, the loop never stood more than %d ms'
          % gap)


def main():
    session = XSession()
    probe = None
    try:
        probe = Probe(session)
        session.xdotool('windowfocus', '--sync', str(probe.win.id))
        plug_in(probe)
        check_pushes(probe)
        check_repeat(probe)
        check_unplugged(probe)
        plug_in(probe)
        print('pad: plugged in again and picked up')
        check_away(session, probe)
        check_comes_and_goes(session, probe)
        probe.proc.kill()
        probe.proc.wait()
        err = probe.proc.stderr.read()
        if err:
            raise AssertionError('the probe printed: %s' % err)
        probe = None
    finally:
        if probe is not None:
            probe.close()
        session.close()
    print('pad_window_test: all passed')


if __name__ == '__main__':
    main()
