# faults_e2e.py -- the real window closed in every blocking state, SIGTERM, and text on a machine without fonts
#
# Closing the window (or SIGTERM) must end the process within 100 ms with
# status 0 whatever the game thread is doing: sliding, pausing in a black
# hole, holding the sword banner, flashing a win or a loss. A miss explained
# by waits for a CPU is measured again on a fresh game (ending.py).
import os
import signal
import subprocess
import tempfile
import threading
import time

from ending import end_within, measured
from xsession import XSession, count_colour
from play_e2e import (MAZECHASE, YELLOW, first_game, player_at, route, route_to, start_game,
                      until_lost, until_won, window_shows)

LIMIT = 0.100
BANNER_BOX = (340, 370, 460, 406)  # the banner's first line, "获得宝剑！"


def find_item_route(kind, last_keys):
    """A seed and route to an item of kind whose last step is one of last_keys."""
    for seed in range(1, 300):
        game = first_game(seed)
        for r, c, _i, active in game[kind]:
            keys = route_to(game, (r, c)) if active else None
            if keys and keys[-1] in last_keys:
                return seed, keys, (r, c)
    raise AssertionError('no seed has a reachable %s' % kind)


def wait_exact(proc, limit=5.0):
    """Blocks until proc ends (a timed wait would poll, and blur the timing);
    a process still running after limit seconds is killed."""
    guard = threading.Timer(limit, proc.kill)
    guard.start()
    try:
        return proc.wait()
    finally:
        guard.cancel()


def close_now(session, proc, win, what):
    status, took = end_within(proc, lambda: session.delete_window(win), LIMIT, what, (session.server.pid,))
    if status != 0:
        raise AssertionError('%s: exit status %d' % (what, status))
    print('%s: closed in %.1f ms' % (what, took * 1000))


def during_slide(session):
    seed = 1
    keys = route(first_game(seed)) or 'ds' * 10
    proc, win = start_game(session, seed)
    session.xdotool('type', '--delay', '1', keys[:12])
    time.sleep(0.1)
    close_now(session, proc, win, 'slide')


def during_teleport(session):
    seed, keys, (r, c) = find_item_route('blackHoles', 'ds')
    proc, win = start_game(session, seed)
    session.xdotool('type', '--delay', '45', keys)
    if not window_shows(session, win, lambda raw: player_at(raw, r, c), 30):
        raise AssertionError('seed %d: the player never reached the black hole at %d,%d' % (seed, r, c))
    close_now(session, proc, win, 'teleport pause')


def during_banner(session):
    seed, keys, _cell = find_item_route('swords', 'wasd')
    proc, win = start_game(session, seed)
    base = count_colour(session.grab_raw(win), YELLOW, BANNER_BOX)
    session.xdotool('type', '--delay', '45', keys)
    if not window_shows(session, win, lambda raw: count_colour(raw, YELLOW, BANNER_BOX) > base + 60, 30):
        raise AssertionError('seed %d: no sword banner' % seed)
    close_now(session, proc, win, 'sword banner')


def during_win_flash(session):
    _seed, proc, win = until_won(session)
    close_now(session, proc, win, 'win flash')


def during_lose_flash(session):
    proc, win, _baseline = until_lost(session)
    close_now(session, proc, win, 'lose flash')


def on_sigterm(session):
    proc, _win = start_game(session, 1)
    status, took = end_within(proc, lambda: proc.send_signal(signal.SIGTERM), LIMIT, 'SIGTERM')
    if status != 0:
        raise AssertionError('SIGTERM: exit status %d' % status)
    print('SIGTERM: ended in %.1f ms' % (took * 1000))


def without_display():
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
    res = subprocess.run([MAZECHASE, '--seed', '1'], env=env, capture_output=True, text=True, timeout=20)
    lines = res.stderr.strip().splitlines()
    if res.returncode != 1 or len(lines) != 1:
        raise AssertionError('no display: status %d, stderr %r' % (res.returncode, res.stderr))
    print('no display: status 1, %r' % lines[0])


def without_fonts(session):
    with tempfile.TemporaryDirectory() as tmp:
        conf = os.path.join(tmp, 'fonts.conf')
        with open(conf, 'w') as f:
            f.write('<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' % tmp)
        env = dict(session.env, FONTCONFIG_FILE=conf, FONTCONFIG_PATH=tmp)
        proc = subprocess.Popen([MAZECHASE, '--seed', '1'], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        win = session.find_window('mazechase', proc.pid, proc=proc)
        if not window_shows(session, win, lambda raw: player_at(raw, 0, 0), 10):
            raise AssertionError('no fonts: the game did not draw its first frame')
        time.sleep(0.3)
        if proc.poll() is not None:
            raise AssertionError('no fonts: the game stopped')
        # The glyphs are compiled in: the panel's heading still shows, and
        # nothing asks for a font.
        heading = count_colour(session.grab_raw(win), (0xFF, 0xFF, 0xFF), (990, 10, 1170, 30))
        close_now(session, proc, win, 'no fonts')
        warning = proc.stderr.read().strip()
        if warning:
            raise AssertionError('no fonts: unexpected warning %r' % warning)
        if heading < 50:
            raise AssertionError('no fonts: the panel heading has %d text pixels' % heading)
        print('no fonts: the heading drawn with %d pixels, no warning' % heading)


def main():
    without_display()
    session = XSession()
    try:
        for case in (during_slide, during_teleport, during_banner, during_win_flash, during_lose_flash,
                     on_sigterm, without_fonts):
            measured(case, session)
    finally:
        session.close()


if __name__ == '__main__':
    main()
