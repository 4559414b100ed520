# play_e2e.py -- plays mazechase in a real window: one game won by typing a route, one lost by waiting
#
# The item-free route (routes.py) is typed with xdotool.
import os
import subprocess

from harness import wait_for
from xsession import XSession, count_colour
# faults_e2e takes route and route_to from here too.
from routes import (CELL, COLS, DARK_BLUE, DARK_RED, LOSE_BOX, ROWS, WIN_BOX, YELLOW,  # noqa: F401
                    first_game, item_free_seed, route, route_to)

MAZECHASE = os.environ['MAZECHASE']
MAZESIM = os.environ['MAZESIM']


def window_shows(session, win, test, timeout):
    """Whether test(the window's grab_raw picture) comes true within timeout
    (harness.wait_for's patience)."""
    return bool(wait_for(lambda: test(session.grab_raw(win)), timeout, poll=0.005))


def player_at(raw, r, c):
    return count_colour(raw, DARK_BLUE, (c * CELL + 1, r * CELL + 1, c * CELL + 26, r * CELL + 26)) > 300


def start_game(session, seed):
    proc = subprocess.Popen([MAZECHASE, '--seed', str(seed)], env=session.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    win = session.find_window('mazechase', proc.pid, proc=proc)
    session.xdotool('windowfocus', '--sync', str(win.id))
    if not window_shows(session, win, lambda raw: player_at(raw, 0, 0), 10):
        raise AssertionError('the first frame never showed the player on the entrance')
    return proc, win


def check_icon(session, win):
    """The window's icon is the player's sprite: dark blue body, white eyes."""
    icon = wait_for(lambda: session.icon(win), 5)
    if icon is None:
        raise AssertionError('the window has no icon')
    w, h, argb = icon
    if (w, h) != (25, 25) or argb[0] != 0xFF0000AA or argb[8 * 25 + 6] != 0xFFFFFFFF:
        raise AssertionError('the window icon is not the player: %dx%d %08x' % (w, h, argb[0]))


def close_game(session, proc, win):
    session.delete_window(win)
    try:
        status = proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise AssertionError('the game did not end when its window was closed')
    if status != 0:
        raise AssertionError('exit status %d after closing the window: %s' % (status, proc.stderr.read()))


def until_won(session):
    """Starts the game of the first seed with an item-free route to the exit,
    types the route, and returns (seed, proc, win) once the win message shows."""
    seed, keys = item_free_seed()
    proc, win = start_game(session, seed)
    baseline = count_colour(session.grab_raw(win), YELLOW, WIN_BOX)
    session.xdotool('type', '--delay', '45', keys)
    if not window_shows(session, win, lambda raw: count_colour(raw, YELLOW, WIN_BOX) > baseline + 80, 30):
        raise AssertionError('seed %d: no win message after typing %d keys' % (seed, len(keys)))
    return seed, proc, win


def until_lost(session, seed=3):
    """Starts the game of seed, makes one move and waits; returns
    (proc, win, baseline) once the robot has caught the player and the lose
    message shows (baseline: its dark red pixels before)."""
    walls = int(first_game(seed)['walls'][0], 16)
    proc, win = start_game(session, seed)
    baseline = count_colour(session.grab_raw(win), DARK_RED, LOSE_BOX)
    session.xdotool('type', 'd' if not walls & 2 else 's')
    # Five seconds to the release, then the robot walks over.
    if not window_shows(session, win, lambda raw: count_colour(raw, DARK_RED, LOSE_BOX) > baseline + 150, 40):
        raise AssertionError('seed %d: no lose message' % seed)
    return proc, win, baseline


def play_to_win(session):
    seed, proc, win = until_won(session)
    check_icon(session, win)
    # The flash ends and the next game starts with the player back on the entrance.
    if not window_shows(session, win, lambda raw: player_at(raw, 0, 0) and not player_at(raw, ROWS - 1, COLS - 1), 10):
        raise AssertionError('seed %d: the next game did not begin after the win' % seed)
    close_game(session, proc, win)
    print('won seed %d' % seed)


def play_to_lose(session):
    seed = 3
    proc, win, baseline = until_lost(session, seed)
    if not window_shows(session, win, lambda raw: count_colour(raw, DARK_RED, LOSE_BOX) <= baseline + 10
                    and player_at(raw, 0, 0), 10):
        raise AssertionError('seed %d: the next game did not begin after the loss' % seed)
    close_game(session, proc, win)
    print('lost seed %d as expected' % seed)


def main():
    session = XSession()
    try:
        play_to_win(session)
        play_to_lose(session)
    finally:
        session.close()


if __name__ == '__main__':
    main()
