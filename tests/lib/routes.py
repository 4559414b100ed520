# routes.py -- what the play tests know of a game: its first maze from mazesim, item-free routes, colours, boxes, sparkles
#
# The route comes from mazesim's first game record for the same seed (the same
# random sequence builds the same first maze): a shortest walk from the
# entrance to the exit that steps on no item cell.
import json
import os
import subprocess
from collections import deque

ROWS, COLS, CELL = 30, 35, 28
YELLOW = (0xFF, 0xFF, 0x55)     # 0x55FFFF as BBGGRR
DARK_RED = (0xAA, 0x00, 0x00)   # 0x0000AA
DARK_BLUE = (0x00, 0x00, 0xAA)  # the player's body
WIN_BOX = (530, 400, 650, 436)
LOSE_BOX = (470, 400, 720, 476)
KEYS = {(-1, 0): 'w', (0, 1): 'd', (1, 0): 's', (0, -1): 'a'}
WALL_BIT = {(-1, 0): 1, (0, 1): 2, (1, 0): 4, (0, -1): 8}


def first_game(seed):
    """The first game record of mazesim (the program named by $MAZESIM) for seed."""
    out = subprocess.run([os.environ['MAZESIM'], '--seed', str(seed), '--ticks', '1', '--trace', '-'],
                         check=True, capture_output=True, text=True, timeout=60).stdout
    for line in out.splitlines():
        rec = json.loads(line)
        if rec['type'] == 'game':
            return rec
    raise RuntimeError('no game record')


def route_to(game, target, start=(0, 0)):
    """Keys of a shortest walk from start (the entrance) to target that steps
    on no item cell on the way (start and target themselves may hold one), or None."""
    walls = [int(ch, 16) for ch in game['walls']]
    items = {(r, c) for kind in ('blackHoles', 'swords', 'poisons') for r, c, _id, active in game[kind] if active}
    prev = {start: None}
    todo = deque([start])
    while todo:
        cell = todo.popleft()
        if cell == target:
            break
        if cell in items and cell != start:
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


def item_free_seed():
    """(seed, keys): the first seed whose first maze has an item-free route to the exit."""
    for seed in range(1, 200):
        keys = route(first_game(seed))
        if keys:
            return seed, keys
    raise AssertionError('no seed gives an item-free route')


# Where each glyph's random points may fall, as (left, top, right, bottom)
# offsets inside its cell.
SPARKLES = {
    "blackHoles": [(10, 10, 18, 18)],
    "swords": [(13, 1, 15, 1), (14, 0, 14, 0), (12, 10, 16, 18)],
    "poisons": [(12, 24, 16, 26), (11, 11, 17, 17)],
}


def sparkle_pixels(game):
    """The (x, y) pixels of a game record's items whose sparkles take fresh
    random numbers at every frame."""
    skip = set()
    for kind, zones in SPARKLES.items():
        for row, col, _, active in game[kind]:
            if not active:
                continue
            for left, top, right, bottom in zones:
                for y in range(row * CELL + top, row * CELL + bottom + 1):
                    for x in range(col * CELL + left, col * CELL + right + 1):
                        skip.add((x, y))
    return skip
