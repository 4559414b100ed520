# fit_e2e.py -- the game window on screens of several sizes under a window manager: start size, scaling, resizing, fullscreen
#
# Each screen is an Xvfb of its own with openbox managing it, as a desktop
# does: a title bar, borders, and fullscreen on request. The frame is always
# 1180 x 840; what changes is how the window shows it.
import json
import os
import subprocess
import sys
import time

from Xlib import X, Xatom

import pngread
import sharpscale
from routes import CELL, COLS, DARK_BLUE, DARK_RED, ROWS, item_free_seed, sparkle_pixels
from harness import FRAME_H, FRAME_W, Fail, patience, wait_for
from xsession import XSession

MAZECHASE = os.environ['MAZECHASE']
MAZESIM = os.environ['MAZESIM']
PROBE = os.environ.get('KIT_WINDOW_PROBE', '')
FW, FH = FRAME_W, FRAME_H
MAZE_W, MAZE_H = COLS * CELL + 1, ROWS * CELL


def frame_rect(aw, ah):
    """Where the frame is drawn in an aw x ah client area: the largest
    rectangle of its aspect, centred, the other side rounded to the nearest
    pixel (computed here on its own, not taken from the game)."""
    if aw * FH <= ah * FW:
        w, h = aw, (aw * FH * 2 + FW) // (FW * 2)
    else:
        w, h = (ah * FW * 2 + FH) // (FH * 2), ah
    return (aw - w) // 2, (ah - h) // 2, w, h


def start_size(aw, ah, asked=0):
    k = min(aw // FW, ah // FH)
    if 1 <= asked <= k:
        k = asked
    if k >= 1:
        return FW * k, FH * k
    _, _, w, h = frame_rect(aw, ah)
    return w, h


class Screen:
    """An Xvfb of width x height with openbox running on it, and the
    programs started on it."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.x = XSession(width, height, wm=True)
        self.procs = []

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.x.close()

    def start(self, prog, *args, title='mazechase'):
        proc = subprocess.Popen([prog] + list(args), env=self.x.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(proc)
        try:
            win = self.x.find_window(title, proc.pid, proc=proc)
        except RuntimeError:
            status = proc.poll()
            seen = ''
            if status is None:
                seen = '\n' + self.x.describe(proc.pid)
                if os.environ.get('MAZECHASE_TEST_STACKS'):
                    seen += '\n' + subprocess.run(['gdb', '-batch', '-p', str(proc.pid), '-ex', 'thread apply all bt'],
                                                   capture_output=True, text=True, timeout=120).stdout
                proc.kill()
            raise Fail('%s %s: no window (%s): %s%s' % (os.path.basename(prog), ' '.join(args),
                        'running' if status is None else 'exit status %d' % status, proc.communicate()[1].strip(),
                        seen))
        return proc, win

    def workarea(self):
        prop = self.x.dpy.screen().root.get_full_property(self.x.dpy.intern_atom('_NET_WORKAREA'), Xatom.CARDINAL)
        if prop and len(prop.value) >= 4:
            return tuple(prop.value[:4])
        return 0, 0, self.width, self.height

    def extents(self, win):
        """The window manager's frame: (left, right, top, bottom)."""
        prop = win.get_full_property(self.x.dpy.intern_atom('_NET_FRAME_EXTENTS'), Xatom.CARDINAL)
        return tuple(prop.value[:4]) if prop and len(prop.value) >= 4 else (0, 0, 0, 0)

    def geometry(self, win):
        """The client area: (x, y, width, height) on the screen."""
        g = win.get_geometry()
        t = win.translate_coords(self.x.dpy.screen().root, 0, 0)
        return -t.x, -t.y, g.width, g.height

    def settle(self, win, want=None, timeout=10.0):
        """Waits until the geometry stays the same for 0.3 s (and equals want
        when given); returns it."""
        last, since = None, time.monotonic()

        def settled():
            nonlocal last, since
            g = self.geometry(win)
            if g != last:
                last, since = g, time.monotonic()
            elif time.monotonic() - since > 0.3 and (want is None or want(g)):
                return g
            return None
        found = wait_for(settled, timeout)
        if found is None:
            raise Fail('the window did not settle: %r' % (last,))
        return found

    def grab(self, win):
        """(width, height, stride, BGRX bytes) of the client area."""
        return self.x.grab_raw(win)

    def key(self, win, *keys):
        self.x.xdotool('windowfocus', '--sync', str(win.id))
        self.x.xdotool('key', '--delay', '100', *keys)


def pixel(raw, x, y):
    w, h, stride, data = raw
    i = y * stride + 4 * x
    return data[i + 2], data[i + 1], data[i]


def near(a, b, tol=48):
    return all(abs(p - q) <= tol for p, q in zip(a, b))


def wait_shown(s, win, rect, rows, skip, what, timeout=10.0):
    """Grabs the window until it shows the frame scaled into rect with black
    bars round it (check_bars, check_scaled): the game redraws the whole
    window at its first refresh after the resize, which on a busy machine can
    come after the geometry has settled. A window that never shows it fails
    with what the last grab found."""
    found = []

    def shown():
        raw = s.grab(win)
        try:
            check_bars(raw, rect, what)
            check_scaled(raw, rect, rows, skip, what)
        except Fail as e:
            found[:] = [e]
            return False
        return True
    if not wait_for(shown, timeout, poll=0.2):
        raise found[0]


def sim_frame(seed, work):
    png, trace = os.path.join(work, 'f%d.png' % seed), os.path.join(work, 't%d.jsonl' % seed)
    subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png, '--trace', trace],
                   check=True, timeout=60)
    w, h, rows = pngread.read_png(png)
    with open(trace) as f:
        game = next(r for r in map(json.loads, f) if r.get('type') == 'game')
    return rows, sparkle_pixels(game), png, trace


def check_bars(raw, rect, what):
    """Outside rect every pixel is black; along rect's inner edges the
    picture is there (the maze's grey and white reach every side but the
    panel's, which is black: only the maze part of each edge is looked at)."""
    w, h, stride, data = raw
    rx, ry, rw, rh = rect
    for y in range(0, h, 3):
        line = data[y * stride:y * stride + w * 4]
        outside = line[:rx * 4] + line[(rx + rw) * 4:]
        if (y < ry or y >= ry + rh) and any(line[i] | line[i + 1] | line[i + 2] for i in range(0, w * 4, 4)):
            raise Fail('%s: row %d lies outside the picture %r but is not black' % (what, y, rect))
        if ry <= y < ry + rh and any(outside[i] | outside[i + 1] | outside[i + 2] for i in range(0, len(outside), 4)):
            raise Fail('%s: row %d is not black beside the picture %r' % (what, y, rect))
    maze_w = rw * MAZE_W // FW
    lit = lambda x, y: any(pixel(raw, x, y))  # noqa: E731
    edges = {
        'left': [(rx, ry + rh * i // 40) for i in range(1, 40)],
        'top': [(rx + maze_w * i // 40, ry) for i in range(1, 40)],
        'bottom': [(rx + maze_w * i // 40, ry + rh - 1) for i in range(1, 40)],
    }
    for side, points in edges.items():
        shown = sum(1 for x, y in points if lit(x, y))
        if shown < len(points) * 3 // 4:
            raise Fail('%s: the picture does not reach its %s edge (%d of %d points lit)' % (what, side, shown, len(points)))


def check_scaled(raw, rect, rows, skip, what, step=5):
    """Inside rect, every looked-at pixel of the maze area is the frame
    scaled by the sharp filter (sharpscale.py), within its rounding; window
    pixels that read a sparkle pixel are left out."""
    rx, ry, rw, rh = rect
    scaled = sharpscale.Scaled(rows, rw, rh)
    maze = (0, 0, rw * MAZE_W // FW, rh * MAZE_H // FH)
    bad = sharpscale.differing(lambda x, y: pixel(raw, rx + x, ry + y), scaled, maze, set(skip), step)
    if bad:
        raise Fail('%s: %d pixels are not the frame\'s scaled, first %r' % (what, len(bad), bad[:5]))


def check_blocks(raw, k, rows, skip, what):
    """The window at whole scale k: every frame pixel is a k x k block of one
    colour, and shrunk back the maze area is the frame, sparkles aside."""
    w, h, stride, data = raw
    if (w, h) != (FW * k, FH * k):
        raise Fail('%s: the window is %dx%d, not %dx%d' % (what, w, h, FW * k, FH * k))
    differ = []
    for fy in range(FH):
        base = data[fy * k * stride:fy * k * stride + w * 4]
        for j in range(1, k):
            if data[(fy * k + j) * stride:(fy * k + j) * stride + w * 4] != base:
                raise Fail('%s: window rows %d and %d differ' % (what, fy * k, fy * k + j))
        for ch in range(3):
            lane = base[ch::4]
            for i in range(1, k):
                if lane[0::k] != lane[i::k]:
                    raise Fail('%s: row %d is not made of %d-pixel blocks' % (what, fy * k, k))
        if fy >= MAZE_H:
            continue
        shrunk = bytearray(FW * 3)
        shrunk[0::3], shrunk[1::3], shrunk[2::3] = base[2::4 * k], base[1::4 * k], base[0::4 * k]
        want = bytes(v for px in rows[fy] for v in px)
        if shrunk[:MAZE_W * 3] != want[:MAZE_W * 3]:
            for fx in range(MAZE_W):
                if shrunk[fx * 3:fx * 3 + 3] != want[fx * 3:fx * 3 + 3] and (fx, fy) not in skip:
                    differ.append((fx, fy))
    if differ:
        raise Fail('%s: %d frame pixels differ from mazesim\'s, first %r' % (what, len(differ), differ[:5]))


def close(screen, proc, win):
    screen.x.delete_window(win)
    try:
        status = proc.wait(timeout=patience(5))
    except subprocess.TimeoutExpired:
        raise Fail('the window did not close')
    if status != 0:
        raise Fail('exit status %d after the close: %s' % (status, proc.stderr.read()))


def player_cell_box(rect, r, c):
    """The scaled box of cell (r, c) inside the picture at rect."""
    rx, ry, rw, rh = rect
    return (rx + (c * CELL + 2) * rw // FW, ry + (r * CELL + 2) * rh // FH,
            rx + (c * CELL + 25) * rw // FW, ry + (r * CELL + 25) * rh // FH)


def share(raw, colour, box, tol=40):
    """The part of box's pixels near colour."""
    x0, y0, x1, y1 = box
    n = hits = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            n += 1
            hits += near(pixel(raw, x, y), colour, tol)
    return hits / max(n, 1)


def small_screen(work):
    """1366 x 768: 1x does not fit under a title bar; the window opens at the
    largest size that does, all of it on the screen, the whole frame shown."""
    s = Screen(1366, 768)
    try:
        proc, win = s.start(MAZECHASE, '--seed', '7')
        ax, ay, aw, ah = s.workarea()

        def framed_fit(g):
            left, right, top, bottom = s.extents(win)
            return (g[2], g[3]) == start_size(aw - left - right, ah - top - bottom)
        x, y, w, h = s.settle(win, framed_fit)
        left, right, top, bottom = s.extents(win)
        if top == 0:
            raise Fail('1366x768: openbox drew no title bar')
        if x - left < ax or y - top < ay or x + w + right > ax + aw or y + h + bottom > ay + ah:
            raise Fail('1366x768: the window %r with its frame %r leaves the screen' % ((x, y, w, h), s.extents(win)))
        rect = (0, 0, w, h)
        raw = None

        def shows():
            nonlocal raw
            raw = s.grab(win)
            return share(raw, DARK_BLUE, player_cell_box(rect, 0, 0)) > 0.3
        wait_for(shows, 10, '1366x768: the player never showed on the entrance')
        exit_share = share(raw, DARK_RED, player_cell_box(rect, ROWS - 1, COLS - 1))
        if exit_share < 0.15:
            raise Fail('1366x768: the exit marker is not in the bottom-right cell (%.2f)' % exit_share)
        check_bars(raw, rect, '1366x768')
        close(s, proc, win)
        print('1366x768: %dx%d at (%d, %d) inside a %r frame, entrance and exit shown' % (w, h, x, y, (left, right, top, bottom)))
    finally:
        s.close()


def large_screen(work):
    """3840 x 2160: the window opens at 2x, each frame pixel a 2 x 2 block
    equal to mazesim's frame; typed keys move the player while scaled;
    --scale 1 opens it at 1x."""
    seed, keys = item_free_seed()
    rows, skip, _, _ = sim_frame(seed, work)
    s = Screen(3840, 2160)
    try:
        proc, win = s.start(MAZECHASE, '--seed', str(seed))
        s.settle(win, lambda g: (g[2], g[3]) == (2 * FW, 2 * FH))
        rect = (0, 0, 2 * FW, 2 * FH)
        wait_for(lambda: share(s.grab(win), DARK_BLUE, player_cell_box(rect, 0, 0), 0) > 0.5, 10,
                 '3840x2160: the player never showed on the entrance')
        check_blocks(s.grab(win), 2, rows, skip, '3840x2160')
        # Three steps of the item-free route, slowly enough to start no boost.
        cell = (0, 0)
        moves = {'w': (-1, 0), 'a': (0, -1), 's': (1, 0), 'd': (0, 1)}
        s.x.xdotool('windowfocus', '--sync', str(win.id))
        for key in keys[:3]:
            s.x.xdotool('type', key)
            cell = (cell[0] + moves[key][0], cell[1] + moves[key][1])
            wait_for(lambda: share(s.grab(win), DARK_BLUE, player_cell_box(rect, *cell), 0) > 0.5, 5,
                     '3840x2160: typed %r, the player is not in cell %r' % (key, cell))
            time.sleep(0.3)
        close(s, proc, win)
        print('3840x2160: seed %d at 2x, 2 x 2 blocks equal to mazesim, %s moved the player' % (seed, keys[:3]))

        proc, win = s.start(MAZECHASE, '--seed', str(seed), '--scale', '1')
        s.settle(win, lambda g: (g[2], g[3]) == (FW, FH))
        close(s, proc, win)
        proc, win = s.start(MAZECHASE, '--seed', str(seed), '--scale', '3')
        s.settle(win, lambda g: (g[2], g[3]) == (2 * FW, 2 * FH))
        close(s, proc, win)
        told = proc.stderr.read().splitlines()
        if len(told) != 1 or not told[0].startswith('mazechase: --scale 3 (3540 x 2520) does not fit') or \
                'opens at 2x' not in told[0]:
            raise Fail('--scale 3 on 3840x2160: stderr %r, not one line saying it does not fit' % told)
        print('3840x2160: --scale 1 opens at 1x, --scale 3 (too big) at 2x and says so: %s' % told[0])
    finally:
        s.close()


def full_hd(work):
    """1920 x 1080: 1x and the pixel-for-pixel comparison; then resized
    larger and smaller, F11 and Alt+Enter to fullscreen and back."""
    seed = 7
    rows, skip, png, trace = sim_frame(seed, work)
    s = Screen(1920, 1080)
    try:
        proc, win = s.start(MAZECHASE, '--seed', str(seed))
        s.settle(win, lambda g: (g[2], g[3]) == (FW, FH))
        xframe = os.path.join(os.path.dirname(__file__), 'xframe.py')
        wait_for(lambda: subprocess.run(['/usr/bin/python3', xframe, str(win.id), png, trace], env=s.x.env,
                                        stdout=subprocess.DEVNULL, timeout=60).returncode == 0, 10,
                 '1920x1080: the window at 1x differs from mazesim\'s frame')
        print('1920x1080: 1x, equal to mazesim\'s frame')

        for size, what in (((1600, 900), 'resized larger'), ((700, 600), 'resized smaller')):
            s.x.xdotool('windowsize', str(win.id), str(size[0]), str(size[1]))
            g = s.settle(win, lambda g: (g[2], g[3]) == size)
            rect = frame_rect(*size)
            wait_shown(s, win, rect, rows, skip, what)
            print('1920x1080: %s to %dx%d, the picture at %r' % (what, size[0], size[1], rect))
        before = s.geometry(win)
        for keys, what in ((('F11',), 'F11'), (('alt+Return',), 'Alt+Enter')):
            s.key(win, *keys)
            s.settle(win, lambda g: g == (0, 0, 1920, 1080))
            wait_shown(s, win, frame_rect(1920, 1080), rows, skip, what + ' fullscreen')
            s.key(win, *keys)
            s.settle(win, lambda g: (g[2], g[3]) == (before[2], before[3]))
            print('1920x1080: %s covers the screen, %s again gives back %dx%d' % (what, what, before[2], before[3]))
        close(s, proc, win)

        proc, win = s.start(MAZECHASE, '--seed', str(seed), '--fullscreen')
        s.settle(win, lambda g: g == (0, 0, 1920, 1080))
        s.key(win, 'F11')
        s.settle(win, lambda g: (g[2], g[3]) == (FW, FH))
        close(s, proc, win)
        print('1920x1080: --fullscreen starts fullscreen, F11 gives the 1x window')

        if PROBE:
            # The window keys never reach the game: the probe echoes every key it reads.
            proc, win = s.start(PROBE, title='kit window probe')
            wait_for(lambda: proc.stdout.readline().strip() == 'ready', 10, 'the probe never got ready')
            s.key(win, 'F11', 'F11', 'alt+Return', 'alt+KP_Enter', 'alt+Return', 'alt+KP_Enter', 'w')
            line = proc.stdout.readline().strip()
            if line != 'key 119':
                raise Fail('after F11 and Alt+Enter the probe read %r before the w' % line)
            close(s, proc, win)
            rest = proc.stdout.read().split()
            if rest:
                raise Fail('the probe read more keys: %r' % rest)
            print('1920x1080: F11 and Alt+Enter never reach the key queue')
    finally:
        s.close()


def main():
    work = sys.argv[1]
    cases = {'small': small_screen, 'large': large_screen, 'fullhd': full_hd}
    for name in sys.argv[2:] or list(cases):
        cases[name](work)
    print('fit_e2e: all passed')


if __name__ == '__main__':
    try:
        main()
    except Fail as e:
        print('fit_e2e: FAIL: %s' % e, file=sys.stderr)
        sys.exit(1)
