# play_e2e.py -- plays mazechase in a real window: one game won by typing a route, one lost by waiting
#
# The route comes from mazesim's first game record for the same seed (the same
# random sequence builds the same first maze): a shortest walk from the
# entrance to the exit that steps on no item cell, typed with xdotool.
import json
import os
import subprocess
import sys
import time
from collections import deque

sys.path.insert(0, os.path.dirname(__file__))
from xsession import XSession, count_colour  # noqa: E402

MAZECHASE = os.environ['MAZECHASE']
MAZESIM = os.environ['MAZESIM']
ROWS, COLS, CELL = 30, 35, 28
YELLOW = (0xFF, 0xFF, 0x55)     # 0x55FFFF as BBGGRR
DARK_RED = (0xAA, 0x00, 0x00)   # 0x0000AA
DARK_BLUE = (0x00, 0x00, 0xAA)  # the player's body
WIN_BOX = (530, 400, 650, 436)
LOSE_BOX = (470, 400, 720, 476)
KEYS = {(-1, 0): 'w', (0, 1): 'd', (1, 0): 's', (0, -1): 'a'}
WALL_BIT = {(-1, 0): 1, (0, 1): 2, (1, 0): 4, (0, -1): 8}


def first_game(seed):
    out = subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--trace', '-'],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    for line in out.splitlines():
        rec = json.loads(line)
        if rec['type'] == 'game':
            return rec
    raise RuntimeError('no game record')


def route_to(game, target):
    """Keys of a shortest walk from the entrance to target that steps on no
    item cell on the way (target itself may hold one), or None."""
    walls = [int(ch, 16) for ch in game['walls']]
    items = {(r, c) for kind in ('blackHoles', 'swords', 'poisons') for r, c, _id, active in game[kind] if active}
    prev = {(0, 0): None}
    todo = deque([(0, 0)])
    while todo:
        cell = todo.popleft()
        if cell == target:
            break
        if cell in items:
            continue
        for (dr, dc), bit in WALL_BIT.items():
            nxt = (cell[0] + dr, cell[1] + dc)
            if not (0 <= nxt[0] < ROWS and 0 <= nxt[1] < COLS) or nxt in prev:
                continue
            if walls[cell[0] * COLS + cell[1]] & bit:
                continue
            prev[nxt] = cell
            todo.append(nxt)
    if target not in prev:
        return None
    keys, cell = [], target
    while prev[cell] is not None:
        p = prev[cell]
        keys.append(KEYS[(cell[0] - p[0], cell[1] - p[1])])
        cell = p
    return ''.join(reversed(keys))


def route(game):
    """An item-free walk from the entrance to the exit (the exit holds no item)."""
    return route_to(game, (ROWS - 1, COLS - 1))


def wait_for(session, win, test, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if test(session.grab_raw(win)):
            return True
        time.sleep(0.005)
    return False


def player_at(raw, r, c):
    return count_colour(raw, DARK_BLUE, (c * CELL + 1, r * CELL + 1, c * CELL + 26, r * CELL + 26)) > 300


def start_game(session, seed):
    proc = subprocess.Popen([MAZECHASE, '--seed', str(seed)], env=session.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    win = session.find_window('mazechase', proc.pid)
    session.xdotool('windowfocus', '--sync', str(win.id))
    if not wait_for(session, win, lambda raw: player_at(raw, 0, 0), 10):
        raise AssertionError('the first frame never showed the player on the entrance')
    return proc, win


def check_icon(session, win):
    """The window's icon is the player's sprite: dark blue body, white eyes."""
    deadline = time.time() + 5
    icon = None
    while icon is None and time.time() < deadline:
        icon = session.icon(win)
        time.sleep(0.05)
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
    for seed in range(1, 200):
        keys = route(first_game(seed))
        if keys:
            break
    else:
        raise AssertionError('no seed gives an item-free route')
    proc, win = start_game(session, seed)
    baseline = count_colour(session.grab_raw(win), YELLOW, WIN_BOX)
    session.xdotool('type', '--delay', '45', keys)
    if not wait_for(session, win, lambda raw: count_colour(raw, YELLOW, WIN_BOX) > baseline + 80, 30):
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
    if not wait_for(session, win, lambda raw: count_colour(raw, DARK_RED, LOSE_BOX) > baseline + 150, 40):
        raise AssertionError('seed %d: no lose message' % seed)
    return proc, win, baseline


def play_to_win(session):
    seed, proc, win = until_won(session)
    check_icon(session, win)
    # The flash ends and the next game starts with the player back on the entrance.
    if not wait_for(session, win, lambda raw: player_at(raw, 0, 0) and not player_at(raw, ROWS - 1, COLS - 1), 10):
        raise AssertionError('seed %d: the next game did not begin after the win' % seed)
    close_game(session, proc, win)
    print('won seed %d' % seed)


def play_to_lose(session):
    seed = 3
    proc, win, baseline = until_lost(session, seed)
    if not wait_for(session, win, lambda raw: count_colour(raw, DARK_RED, LOSE_BOX) <= baseline + 10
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
