# replay_e2e.py -- a game won and one lost in the real window, recorded, then replayed by mazesim and by mazechase
#
# The window's own frames, grabbed while the player stands still, must each
# equal mazesim's frame at some tick of the replay near the grab's time
# (sparkles and all), and the replayed trace must hold the win and the loss.
import json
import os
import subprocess
import tempfile
import time

from play_e2e import window_shows, player_at
from pngread import read_png
from routes import COLS, DARK_RED, LOSE_BOX, ROWS, WIN_BOX, YELLOW, first_game, route_to
from xsession import XSession, count_colour

MAZECHASE = os.environ['MAZECHASE']
MAZESIM = os.environ['MAZESIM']


def walk(game, start, target):
    return route_to(game, target, start)


def sword_seed():
    """(seed, keys): a first maze whose exit is reached through a sword late on the way."""
    best = None
    for seed in range(1, 60):
        game = first_game(seed)
        for r, c, _id, active in game['swords']:
            there, on = walk(game, (0, 0), (r, c)), walk(game, (r, c), (ROWS - 1, COLS - 1))
            if there and on and len(there) >= 2 * len(on) and (best is None or len(there + on) < len(best[1])):
                best = (seed, there + on)
        if best is not None and len(best[1]) < 130:
            return best
    if best is None:
        raise AssertionError('no seed has a route through a sword')
    return best


def grab_rgb(raw):
    width, height, stride, data = raw
    return width, height, [bytes(b for x in range(width) for b in (data[y * stride + 4 * x + 2],
                                                                     data[y * stride + 4 * x + 1],
                                                                     data[y * stride + 4 * x]))
                           for y in range(height)]


def png_rgb(path):
    w, h, rows = read_png(path)
    return w, h, [bytes(c for px in row for c in px) for row in rows]


def ticks_of(record):
    """The replay's tick records, in order."""
    out = subprocess.run([MAZESIM, '--replay', record, '--trace', '-'], check=True, capture_output=True,
                         text=True, timeout=120).stdout
    return [json.loads(line) for line in out.splitlines()]


def match_tick(record, records, at_ms, grab, work, slack=600):
    """The number of the tick (over the run) whose frame equals grab, among
    the ticks whose clock lies within slack ms of at_ms; None when none does."""
    ticks = [r for r in records if r['type'] == 'tick']
    near = sorted((abs(r['t'] - at_ms), n + 1) for n, r in enumerate(ticks) if abs(r['t'] - at_ms) <= slack)
    png = os.path.join(work, 'tick.png')
    for _, n in near:
        subprocess.run([MAZESIM, '--replay', record, '--ticks', str(n), '--png', png], check=True, timeout=60)
        if png_rgb(png) == grab:
            return n
    return None


def grab_still(session, win, start, grabs):
    """Grabs the window while the player waits, with the time since the start."""
    at = (time.monotonic() - start) * 1000
    grabs.append((at, grab_rgb(session.grab_raw(win))))


def main():
    work = tempfile.mkdtemp(prefix='replay_e2e.')
    record = os.path.join(work, 'game.rec')
    session = XSession()
    try:
        seed, keys = sword_seed()
        start = time.monotonic()
        proc = subprocess.Popen([MAZECHASE, '--seed', str(seed), '--scale', '1', '--record', record],
                                env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        win = session.find_window('mazechase', proc.pid, proc=proc)
        session.xdotool('windowfocus', '--sync', str(win.id))
        if not window_shows(session, win, lambda raw: player_at(raw, 0, 0), 10):
            raise AssertionError('the first frame never showed the player on the entrance')
        grabs = []
        time.sleep(0.7)
        grab_still(session, win, start, grabs)

        # A win along a route through a sword (its banner), its flash, the next game.
        baseline = count_colour(session.grab_raw(win), YELLOW, WIN_BOX)
        session.xdotool('type', '--delay', '45', keys)
        if not window_shows(session, win, lambda raw: count_colour(raw, YELLOW, WIN_BOX) > baseline + 80, 30):
            raise AssertionError('seed %d: no win message' % seed)
        if not window_shows(session, win, lambda raw: player_at(raw, 0, 0) and not player_at(raw, ROWS - 1, COLS - 1),
                        10):
            raise AssertionError('the next game did not begin after the win')
        time.sleep(0.5)
        grab_still(session, win, start, grabs)

        # Into a black hole of the second maze (read from the record so far),
        # then the robot comes and catches the player.
        time.sleep(1.5)
        second = [r for r in ticks_of(record) if r['type'] == 'game'][-1]
        holes = [walk(second, (0, 0), (r, c)) for r, c, _id, active in second['blackHoles'] if active]
        hole = min((k for k in holes if k), key=len)
        baseline = count_colour(session.grab_raw(win), DARK_RED, LOSE_BOX)
        session.xdotool('type', '--delay', '45', hole)
        # The player leaves the entrance (through the hole) and is back on it
        # only when the next game begins, after the catch and its flash.
        if not window_shows(session, win, lambda raw: not player_at(raw, 0, 0), 10):
            raise AssertionError('the player never left the entrance of the second maze')
        if not window_shows(session, win, lambda raw: player_at(raw, 0, 0) and
                        count_colour(raw, DARK_RED, LOSE_BOX) <= baseline + 10, 120):
            raise AssertionError('the second game did not end')
        time.sleep(0.5)
        grab_still(session, win, start, grabs)
        # The record on disk lags the game by at most a second.
        time.sleep(1.5)
        session.delete_window(win)
        if proc.wait(timeout=10) != 0:
            raise AssertionError('the recording game ended with status %d: %s' % (proc.returncode,
                                                                                 proc.stderr.read()))
        recorded_ms = (time.monotonic() - start) * 1000

        records = ticks_of(record)
        ends = [r['end'] for r in records if r['type'] == 'tick' and r['end'] is not None]
        if ends[:2] != ['won', 'lost'] and ends[:2] != [1, 2]:
            raise AssertionError('the replay does not win and then lose: %r' % ends)
        games = sum(1 for r in records if r['type'] == 'game')
        if games != 3:
            raise AssertionError('the replay holds %d games, not 3' % games)
        ticks = [r for r in records if r['type'] == 'tick']
        if not any(r['player']['sword'] for r in ticks if r['game'] == 1):
            raise AssertionError('the replay of the first game never has the player holding the sword')
        jumps = [1 for a, b in zip(ticks, ticks[1:]) if a['game'] == b['game'] == 2 and
                 abs(a['player']['row'] - b['player']['row']) + abs(a['player']['col'] - b['player']['col']) > 3]
        if not jumps:
            raise AssertionError('the replay of the second game has no teleport')
        for at, grab in grabs:
            # Near the grab's time first; a busy machine may start the game late.
            n = match_tick(record, records, at, grab, work) or match_tick(record, records, at, grab, work, 2500)
            if n is None:
                raise AssertionError('the window frame grabbed at %d ms is no frame of the replay near it' % at)
            print('window frame at %d ms = replay tick %d' % (at, n))

        # The same record in a second window: it plays at its own pace and
        # ends by itself with status 0.
        start = time.monotonic()
        proc = subprocess.Popen([MAZECHASE, '--scale', '1', '--replay', record], env=session.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        win = session.find_window('mazechase', proc.pid, proc=proc)
        if not window_shows(session, win, lambda raw: player_at(raw, 0, 0), 10):
            raise AssertionError('the replay never showed the player on the entrance')
        time.sleep(0.7)
        replay_grabs = []
        grab_still(session, win, start, replay_grabs)
        # Keys typed at the replay's window change nothing.
        session.xdotool('windowfocus', '--sync', str(win.id))
        session.xdotool('type', '--delay', '20', 'ssssdddd')
        try:
            status = proc.wait(timeout=recorded_ms / 1000 + 60)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise AssertionError('the replay did not end at the record\'s end')
        took = (time.monotonic() - start) * 1000
        if status != 0:
            raise AssertionError('the replay ended with status %d: %s' % (status, proc.stderr.read()))
        # The replay keeps the record's pace from its first clock read on; the
        # start before it (the window opening) is the replay's own, so the
        # record's span is counted from its first tick, read at or after it.
        # (The first game's time is the clock before any read: 0, with the
        # recording's own window opening after it.)
        first = ticks[0]['t']
        last = ticks[-1]['t'] - first
        if took < last:
            raise AssertionError('the replay took %d ms, faster than the record\'s %d ms' % (took, last))
        at, grab = replay_grabs[0]
        if match_tick(record, records, at, grab, work, slack=1500) is None:
            raise AssertionError('the replay window\'s frame at %d ms is no frame of the record near it' % at)
        print('replayed in the window in %d ms (the record: %d ms)' % (took, last))
    finally:
        session.close()


if __name__ == '__main__':
    main()
