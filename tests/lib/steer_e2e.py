# steer_e2e.py -- the keys that steer in the real window: arrows, the W/A/S/D places on a US and an AZERTY layout
#
# An Xvfb with openbox. The kit's window probe shows the codes each press
# gives (one per press, held keys repeating, nothing after the focus goes);
# the game is then won by typing an item-free route with the arrow keys, with
# the letters one press each, and at the W/A/S/D places with `setxkbmap fr`.
import os
import subprocess
import sys
import time

from Xlib import X
from fit_e2e import Screen
from harness import wait_for
from play_e2e import close_game, player_at, start_game, window_shows
from routes import COLS, ROWS, WIN_BOX, YELLOW, item_free_seed
from xsession import count_colour

PROBE = os.environ['KIT_WINDOW_PROBE']
W, D, S, A = ord('w'), ord('d'), ord('s'), ord('a')


class Probe:
    def __init__(self, screen):
        self.screen = screen
        self.path = os.path.join(screen.work, 'probe%d.out' % len(screen.procs))
        with open(self.path, 'w') as out:
            self.proc = subprocess.Popen([PROBE], env=screen.x.env, stdout=out, stderr=subprocess.PIPE, text=True)
        screen.procs.append(self.proc)
        self.win = screen.x.find_window('kit window probe', self.proc.pid, proc=self.proc)
        wait_for(lambda: 'ready' in self.text(), 20)
        screen.x.xdotool('windowfocus', '--sync', str(self.win.id))

    def text(self):
        with open(self.path) as f:
            return f.read()

    def codes(self):
        return [int(line.split()[1]) for line in self.text().splitlines() if line.startswith('key ')]

    def press(self, *keys, want_count=None):
        """The codes the probe reads for xdotool key KEYS (waiting until
        want_count have come, then a little longer for any extra)."""
        before = len(self.codes())
        self.screen.x.xdotool('key', '--delay', '60', *keys)
        wait_for(lambda: len(self.codes()) - before >= (want_count or 1), 10, poll=0.02)
        time.sleep(0.3)
        return self.codes()[before:]

    def close(self):
        self.screen.x.delete_window(self.win)
        self.proc.wait(timeout=10)
        err = self.proc.stderr.read()
        if err:
            raise AssertionError('the probe printed: %s' % err)


def check_codes(screen, layout, cases):
    """Each press gives exactly the codes wanted."""
    probe = Probe(screen)
    for keys, want in cases:
        got = probe.press(*keys, want_count=len(want))
        if got != want:
            raise AssertionError('%s: xdotool key %s, the game read %s, wanted %s' % (layout, ' '.join(keys), got,
                                                                                     want))
    return probe


US_CASES = [
    (['w', 'a', 's', 'd'], [W, A, S, D]),
    (['W', 'A', 'S', 'D'], [ord('W'), ord('A'), ord('S'), ord('D')]),
    (['Up', 'Right', 'Down', 'Left'], [W, D, S, A]),
    (['KP_Up', 'KP_Right', 'KP_Down', 'KP_Left'], [W, D, S, A]),  # the keypad with NumLock off
    (['q', 'Return', 'Home'], [ord('q'), 13]),                     # other keys as before
]
# On AZERTY the keys at the W, A, S, D places type z, q, s, d; the letter a
# (at the US Q place) still steers as the letter it is.
FR_CASES = [
    (['z', 'q', 's', 'd'], [W, A, S, D]),
    (['Z', 'Q'], [W, A]),
    (['a', 'w'], [A, W]),   # the letters typed elsewhere: a at US Q, w at US Z
    (['Up', 'KP_Left'], [W, A]),
]


def check_held(screen, probe):
    """A held arrow repeats at the system's key repeat and stops when let go;
    held while the focus goes, nothing more comes."""
    x = screen.x
    before = len(probe.codes())
    x.xdotool('keydown', 'Up')
    time.sleep(1.5)
    x.xdotool('keyup', 'Up')
    time.sleep(0.3)
    held = probe.codes()[before:]
    if len(held) < 5 or set(held) != {W}:
        raise AssertionError('Up held for 1.5 s: the game read %s' % held)
    time.sleep(0.5)
    if len(probe.codes()) != before + len(held):
        raise AssertionError('Up let go: codes still came')
    other = x.dpy.screen().root.create_window(0, 0, 100, 100, 0, x.dpy.screen().root_depth, X.InputOutput,
                                              X.CopyFromParent)
    other.map()
    x.dpy.sync()
    time.sleep(0.3)  # openbox gives a new window the focus: the probe takes it back
    x.xdotool('windowfocus', '--sync', str(probe.win.id))
    before = len(probe.codes())
    x.xdotool('keydown', 'Right')
    time.sleep(1.2)
    x.xdotool('windowfocus', '--sync', str(other.id))
    gone = len(probe.codes())
    time.sleep(0.8)
    x.xdotool('keyup', 'Right')
    time.sleep(0.3)
    after = len(probe.codes()) - gone
    other.destroy()
    x.dpy.sync()
    if gone - before < 5:
        raise AssertionError('Right held for 1.2 s gave only %d codes' % (gone - before))
    if after > 1:  # one may be on its way as the focus goes
        raise AssertionError('Right held while the focus was away: %d more codes' % after)
    x.xdotool('windowfocus', '--sync', str(probe.win.id))
    return len(held), gone - before


def win_game(screen, keys, what):
    """Starts the first seed with an item-free route, presses keys (one
    xdotool key each), and returns once the win shows with the player on
    the exit."""
    seed, _route = item_free_seed()
    proc, win = start_game(screen.x, seed)
    screen.procs.append(proc)
    baseline = count_colour(screen.x.grab_raw(win), YELLOW, WIN_BOX)
    screen.x.xdotool('key', '--delay', '45', *keys)
    if not window_shows(screen.x, win, lambda raw: count_colour(raw, YELLOW, WIN_BOX) > baseline + 80, 30):
        raise AssertionError('%s: seed %d, no win message after %d keys' % (what, seed, len(keys)))
    # The flash is drawn over the last frame: the player stands on the exit.
    if not player_at(screen.x.grab_raw(win), ROWS - 1, COLS - 1):
        raise AssertionError('%s: the win shows but the player is not on the exit' % what)
    close_game(screen.x, proc, win)
    err = proc.stderr.read()
    if err:
        raise AssertionError('%s: the game printed: %s' % (what, err))
    return seed, len(keys)


def main():
    work = sys.argv[1]
    screen = Screen(1400, 1050)
    screen.work = work
    try:
        _seed, route = item_free_seed()
        probe = check_codes(screen, 'US', US_CASES)
        held, away = check_held(screen, probe)
        probe.close()
        print('US: each press is one code (letters, arrows, keypad arrows); Up held gave %d codes, Right held '
              'gave %d, none once the focus went' % (held, away))

        arrows = {'w': 'Up', 'd': 'Right', 's': 'Down', 'a': 'Left'}
        keypad = {'w': 'KP_Up', 'd': 'KP_Right', 's': 'KP_Down', 'a': 'KP_Left'}
        keys = [(arrows if i % 2 == 0 else keypad)[k] for i, k in enumerate(route)]
        seed, n = win_game(screen, keys, 'arrow keys')
        print('US: seed %d won with the %d arrow keys of the route (main block and keypad in turn)' % (seed, n))
        seed, n = win_game(screen, list(route), 'W A S D')
        print('US: seed %d won with the %d letters of the route, each pressed once, ending on the exit' % (seed, n))

        subprocess.run(['setxkbmap', 'fr'], env=screen.x.env, check=True, timeout=30)
        probe = check_codes(screen, 'AZERTY', FR_CASES)
        probe.close()
        print('AZERTY: the keys at the W A S D places give w a s d, one code each; the letters typed still steer')
        places = {'w': 'z', 'a': 'q', 's': 's', 'd': 'd'}
        seed, n = win_game(screen, [places[k] for k in route], 'AZERTY')
        print('AZERTY: seed %d won with the route typed at the W A S D places (z q s d)' % seed)
    finally:
        screen.close()
    print('steer_window_test: all passed')


if __name__ == '__main__':
    main()
