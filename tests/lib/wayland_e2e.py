# wayland_e2e.py -- the game on Wayland (SDL's wayland driver under weston): it opens, shows the frame at the output's scale, takes keys, ends on SIGTERM and on a lost compositor; it never crashes where there is no seat
#
# Weston's headless backend offers no seat (no keyboard, no pointer), and the
# SDL of this system crashes opening a display without one: there the game
# must say so in one line, or use the X display when there is one. The rest
# runs on weston's X11 backend inside a private Xvfb, whose seat is the X
# server's keyboard: keys typed into weston's X window reach the game.
# Screenshots come from weston-screenshooter (weston runs with --debug).
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import sharpscale
from harness import FRAME_H, FRAME_W, Fail
from routes import CELL, COLS, DARK_BLUE, ROWS, first_game, item_free_seed, sparkle_pixels
from xsession import XSession

MAZECHASE = os.environ['MAZECHASE']
MAZESIM = os.environ['MAZESIM']
PNG_PIXELS = os.environ['PNG_PIXELS']
FW, FH = FRAME_W, FRAME_H
MAZE_W, MAZE_H = COLS * CELL + 1, ROWS * CELL
# Lines libdecor prints on its own when it finds no decoration plugin.
LIBDECOR_NOISE = ('Couldn\'t open plugin directory', 'No plugins found, falling back on no decorations')


class Picture:
    """A PNG's pixels as raw RGB bytes, row by row (decoded by png_pixels:
    a screenshot of the 2x output is 4 million pixels, which pure Python
    takes tens of seconds to unfilter on a busy machine)."""

    def __init__(self, path):
        ppm = path + '.ppm'
        subprocess.run([PNG_PIXELS, path, ppm], check=True, timeout=60)
        with open(ppm, 'rb') as f:
            data = f.read()
        os.unlink(ppm)
        magic, w, h, depth, self.data = data.split(maxsplit=4)
        if magic != b'P6' or depth != b'255':
            raise Fail('%s: png_pixels wrote no RGB picture' % path)
        self.w, self.h = int(w), int(h)
        if len(self.data) != self.w * self.h * 3:
            raise Fail('%s: png_pixels wrote %d bytes for %dx%d' % (path, len(self.data), self.w, self.h))

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, y, x=0, n=None):
        """The bytes of n pixels (to the row's end) from (x, y)."""
        i = (y * self.w + x) * 3
        return self.data[i:i + 3 * (self.w - x if n is None else n)]

    def tuple_rows(self):
        """The rows as lists of (r, g, b), as sharpscale reads a frame."""
        rows = []
        for y in range(self.h):
            row = self.row(y)
            rows.append(list(zip(row[0::3], row[1::3], row[2::3])))
        return rows

    def corner(self, colour):
        """The top-left corner (the least x and the least y) of the pixels
        of that colour, None when there are none."""
        want = bytes(colour)
        xs, ys = [], []
        for y in range(self.h):
            row = self.row(y)
            i = row.find(want)
            while i >= 0 and i % 3:
                i = row.find(want, i + 1)
            if i >= 0:
                xs.append(i // 3)
                ys.append(y)
        return (min(xs), min(ys)) if xs else None


def game_lines(text):
    return [line for line in text.splitlines() if line and not line.startswith(LIBDECOR_NOISE)]


class Weston:
    """A weston of its own on a private runtime directory: the headless
    backend, or the X11 backend on the X display in env."""

    def __init__(self, work, backend, scale, env=None, size=(1300, 950)):
        self.runtime = tempfile.mkdtemp(prefix='weston-', dir=work)
        os.chmod(self.runtime, 0o700)
        self.socket = 'mazechase-test'
        self.env = dict(env or os.environ, XDG_RUNTIME_DIR=self.runtime)
        # No panel and no animations: the shell's panel, mapped a moment after
        # the compositor starts, would cover the top of a window mapped before
        # it, and a fade would tint the first screenshots.
        config = os.path.join(self.runtime, 'weston.ini')
        with open(config, 'w') as f:
            f.write('[shell]\npanel-position=none\nstartup-animation=none\nanimation=none\n'
                    'close-animation=none\nfocus-animation=none\n')
        args = ['weston', '--backend=%s-backend.so' % backend, '--use-pixman', '--socket=' + self.socket,
                '--width=%d' % size[0], '--height=%d' % size[1], '--scale=%d' % scale, '--debug',
                '--config=' + config, '--idle-time=0']
        self.log = open(os.path.join(self.runtime, 'weston.log'), 'w')
        self.proc = subprocess.Popen(args, env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 30
        while not os.path.exists(os.path.join(self.runtime, self.socket)):
            if self.proc.poll() is not None or time.time() > deadline:
                raise Fail('weston (%s, scale %d) did not start: %s' % (backend, scale, self.tail()))
            time.sleep(0.05)
        time.sleep(0.5)  # the shell client starts beside it

    def tail(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()[-600:]

    def client_env(self, keep_display=False):
        env = dict(self.env, WAYLAND_DISPLAY=self.socket, SDL_VIDEODRIVER='wayland', SDL_AUDIODRIVER='dummy')
        if not keep_display:
            env.pop('DISPLAY', None)
        return env

    def screenshot_file(self, work):
        """A PNG of the output as weston-screenshooter saw it, in a folder of its own."""
        shots = tempfile.mkdtemp(prefix='shot-', dir=work)
        subprocess.run(['weston-screenshooter'], cwd=shots, env=self.client_env(), timeout=30, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = glob.glob(os.path.join(shots, '*.png'))
        if len(found) != 1:
            raise Fail('weston-screenshooter wrote %r' % found)
        return found[0]

    def screenshot(self, work):
        """The output as weston-screenshooter saw it, a Picture. With
        SHOTS=DIR in the environment the last one is kept there as last.png."""
        path = self.screenshot_file(work)
        picture = Picture(path)
        if os.environ.get('SHOTS'):
            shutil.copy(path, os.path.join(os.environ['SHOTS'], 'last.png'))
        shutil.rmtree(os.path.dirname(path), ignore_errors=True)
        return picture

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def player_share(pixel, place, k, r, c):
    """The part of cell (r, c)'s sprite box, on the output, that is the
    player's dark blue."""
    ox, oy = place
    box = [(ox + k * (c * CELL + i), oy + k * (r * CELL + j)) for j in range(2, 25) for i in range(2, 25)]
    return sum(1 for x, y in box if pixel(x, y) == DARK_BLUE) / len(box)


def weston_window(x, w, h, timeout=20):
    """The id of weston's X window (its output, w x h)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for child in x.dpy.screen().root.query_tree().children:
            try:
                g, a = child.get_geometry(), child.get_attributes()
            except Exception:
                continue
            if (g.width, g.height) == (w, h) and a.map_state != 0:
                return child.id
        time.sleep(0.1)
    raise Fail('no weston window of %dx%d on the X display' % (w, h))


def park_pointer(x, output, pointer):
    """Puts weston's pointer at pointer (in its X window's pixels). Weston's
    X backend moves its pointer by the difference between successive X
    motions, so a pointer once out of step stays out by as much (one failed
    run showed its picture at exactly the difference of the last move, from
    the click to the corner, as if it had been at the output's origin); only
    an entry into its window puts it where the X pointer is. So the X pointer
    leaves the window (the Xvfb is larger than it) and comes back in there."""
    window = x.dpy.create_resource_object('window', output)
    g = window.get_geometry()
    at = g.root.translate_coords(window, 0, 0)
    outside = (x.width - 1, x.height - 1)
    if at.x <= outside[0] < at.x + g.width and at.y <= outside[1] < at.y + g.height:
        raise Fail('weston\'s window covers the whole X screen: nowhere to move the pointer out to')
    x.xdotool('mousemove', *map(str, outside))
    x.xdotool('mousemove', '--window', str(output), *map(str, pointer))


def start_game(env, *args):
    return subprocess.Popen([MAZECHASE] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


POINTER_REACH = 64  # real pixels round the pointer's place that its picture may cover


def check_frame(shot, frame, skip, k, what, pointer):
    """The frame is in the screenshot at k times its size, every frame pixel
    a k x k block of its colour (sparkles and the pointer's corner aside);
    returns its place."""
    fx, fy = frame.corner(DARK_BLUE)
    got = shot.corner(DARK_BLUE)
    if got is None:
        raise Fail('%s: no player in the screenshot' % what)
    ox, oy = got[0] - k * fx, got[1] - k * fy
    if ox < 0 or oy < 0 or ox + k * FW > shot.w or oy + k * FH > shot.h:
        raise Fail('%s: the frame at %d, %d, %dx its size, does not lie on the %dx%d output'
                   % (what, ox, oy, k, shot.w, shot.h))
    px, py = pointer
    skip = set(skip) | {(x, y) for y in range(FH) for x in range(FW)
                        if abs(ox + k * x - px) < POINTER_REACH and abs(oy + k * y - py) < POINTER_REACH}
    bad = {}
    for y in range(FH):
        source = frame.row(y, 0, FW)
        want = b''.join(source[i:i + 3] * k for i in range(0, len(source), 3)) if k > 1 else source
        for j in range(k):
            row = shot.row(oy + k * y + j, ox, k * FW)
            if row == want:
                continue
            # Only a row with a sparkle or a fault gets here: pixel by pixel.
            for x in range(FW):
                block = row[3 * k * x:3 * k * (x + 1)]
                if (x, y) not in skip and block != want[3 * k * x:3 * k * (x + 1)]:
                    colours = {tuple(block[i:i + 3]) for i in range(0, len(block), 3)}
                    bad.setdefault((x, y), (set(), tuple(source[3 * x:3 * x + 3])))[0].update(colours)
        if len(bad) > 1000:
            break
    if bad:
        first = [(x, y, sorted(got), want) for (x, y), (got, want) in list(bad.items())[:3]]
        raise Fail('%s: %s%d frame pixels differ from mazesim\'s at %dx, first %r'
                   % (what, 'over ' if len(bad) > 1000 else '', len(bad), k, first))
    return ox, oy


def frame_rect(aw, ah):
    """Where the game draws the frame in a client area of aw x ah: the
    largest rectangle of its aspect, centred, the other side rounded (the
    kit's frameRect)."""
    if aw * FH <= ah * FW:
        w, h = aw, min(max((aw * FH * 2 + FW) // (FW * 2), 1), ah)
    else:
        w, h = min(max((ah * FW * 2 + FH) // (FH * 2), 1), aw), ah
    return (aw - w) // 2, (ah - h) // 2, w, h


def check_filled(shot, frame_rows, skip, what, pointer):
    """The frame fills the output (fullscreen): black bars beside it (the
    pointer's corner aside), and the maze area is the frame scaled by the
    sharp filter (sharpscale.py) within its rounding, sparkles aside."""
    rx, ry, rw, rh = frame_rect(shot.w, shot.h)
    px, py = pointer
    for y in range(0, shot.h, 2):
        row = shot.row(y)
        if abs(y - py) < POINTER_REACH:
            row = row[:max(0, px - POINTER_REACH) * 3]
        bars = row if y < ry or y >= ry + rh else row[:rx * 3] + row[(rx + rw) * 3:]
        if bars.count(0) != len(bars):
            raise Fail('%s: row %d is not black beside the picture %r' % (what, y, (rx, ry, rw, rh)))
    scaled = sharpscale.Scaled(frame_rows, rw, rh)
    maze = (0, 0, rw * MAZE_W // FW, rh * MAZE_H // FH)
    bad = sharpscale.differing(lambda x, y: shot.pixel(rx + x, ry + y), scaled, maze, skip, step=3)
    if bad:
        raise Fail('%s: %d pixels are not the frame\'s scaled to %dx%d, first %r' % (what, len(bad), rw, rh, bad[:3]))
    return rx, ry, rw, rh


def until(what, deadline, proc, check):
    """check() until it passes (it raises Fail until then), at most until
    the deadline or the game's end; its result."""
    while True:
        try:
            return check()
        except Fail:
            if time.time() > deadline or proc.poll() is not None:
                raise
            time.sleep(0.3)


def wait_exit(proc, timeout, what):
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise Fail('%s: the game did not end within %g s' % (what, timeout))
    return proc.returncode, err


def headless(work, scale):
    """Weston headless (no seat): without an X display one line and status 1;
    with one, one line and the window on X."""
    weston = Weston(work, 'headless', scale)
    try:
        proc = start_game(weston.client_env(), '--seed', '1')
        status, err = wait_exit(proc, 20, 'headless')
        lines = game_lines(err)
        if status != 1 or len(lines) != 1 or 'offers no seat' not in lines[0]:
            raise Fail('headless weston, scale %d: status %d, stderr %r; wanted one line and status 1'
                       % (scale, status, err))
        print('weston headless, scale %d: status 1 and one line: %s' % (scale, lines[0]))
        x = XSession(1920, 1080)
        try:
            env = weston.client_env(keep_display=True)
            env['DISPLAY'] = x.name
            proc = start_game(env, '--seed', '1')
            try:
                win = x.find_window('mazechase', proc.pid, timeout=20)
            except RuntimeError:
                proc.kill()
                raise Fail('headless weston with an X display: no window on X: %s' % proc.communicate()[1])
            x.delete_window(win)
            status, err = wait_exit(proc, 10, 'X fallback')
            lines = game_lines(err)
            if status != 0 or len(lines) != 1 or 'using X display' not in lines[0]:
                raise Fail('headless weston with an X display: status %d, stderr %r' % (status, err))
            print('weston headless, scale %d, with an X display: the window opens on X after one line: %s'
                  % (scale, lines[0]))
        finally:
            x.close()
    finally:
        weston.close()


def on_x11_backend(work, scale):
    """Weston's X11 backend at the output scale: the game opens on Wayland
    and shows mazechase's first frame at that many real pixels per frame
    pixel, a typed key moves the player, SIGTERM ends it with 0,
    and killing the compositor ends it with one line and status 1."""
    seed, keys = item_free_seed()  # its first key is a move the maze allows
    png, trace = os.path.join(work, 'f.png'), os.path.join(work, 't.jsonl')
    subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png, '--trace', trace], check=True,
                   timeout=60)
    frame = Picture(png)
    frame_rows = frame.tuple_rows()
    skip = set(sparkle_pixels(first_game(seed)))
    size = (1300, 950) if scale == 1 else (1200, 880)
    x = XSession(size[0] * scale + 40, size[1] * scale + 40)
    # Weston draws its pointer into the output (where it last was, even once
    # the X pointer has left its window): it waits in the output's corner,
    # and the frame pixels it may cover there are not compared.
    pointer = (size[0] * scale - 1, size[1] * scale - 1)
    weston = None
    try:
        weston = Weston(work, 'x11', scale, env=x.env, size=size)
        env = weston.client_env()
        output = weston_window(x, size[0] * scale, size[1] * scale)
        park_pointer(x, output, pointer)
        proc = start_game(env, '--seed', str(seed))
        what = 'weston on X, scale %d' % scale
        # Screenshots until the frame is there (a busy machine may take a while
        # to start the game).
        t0 = time.time()
        place = until(what, t0 + 120, proc, lambda: check_frame(weston.screenshot(work), frame, skip, scale, what, pointer))
        print('%s: the first frame at %dx real pixels, equal to mazesim\'s (at %r; shown after %.1f s)'
              % (what, scale, place, time.time() - t0))

        # Keys typed into weston's X window reach the game through weston's
        # seat. Weston gives its keyboard to the surface clicked last; then the
        # pointer goes back to the corner.
        x.xdotool('windowfocus', '--sync', str(output))
        x.xdotool('mousemove', '--window', str(output), str(place[0] + 200 * scale), str(place[1] + 200 * scale))
        x.xdotool('click', '1')
        park_pointer(x, output, pointer)

        # F11: fullscreen, the frame scaled to fill the output (not a whole
        # scale) with black bars, all of it drawn anew; F11 again: the window
        # as it was, every frame pixel k x k real pixels again.
        x.xdotool('key', 'F11')
        rect = until(what, time.time() + 60, proc,
                     lambda: check_filled(weston.screenshot(work), frame_rows, skip, what + ', fullscreen', pointer))
        print('%s: F11 fills the output: the frame scaled to %r by the sharp filter, black bars beside' % (what, rect))
        x.xdotool('key', 'F11')
        place = until(what, time.time() + 60, proc,
                      lambda: check_frame(weston.screenshot(work), frame, skip, scale, what + ', F11 again', pointer))
        print('%s: F11 again: the window at %dx real pixels as before (at %r)' % (what, scale, place))

        key = keys[0]
        dx, dy = {'d': (1, 0), 's': (0, 1), 'a': (-1, 0), 'w': (0, -1)}[key]
        x.xdotool('key', '--delay', '100', key)
        # Five seconds after the move the robot sets out and soon catches a
        # player who stays put: the pictures are taken at once and read later.
        time.sleep(0.8)
        files = [weston.screenshot_file(work) for _ in range(2)]
        # The player is in the new cell and gone from the first (a part that
        # the refresh left stale would keep it there).
        shots = [Picture(f) for f in files]
        shares = [(player_share(p.pixel, place, scale, dy, dx), player_share(p.pixel, place, scale, 0, 0)) for p in shots]
        if not any(new > 0.5 and old < 0.1 for new, old in shares):
            raise Fail('%s: typed %s, the player is not in cell %r alone (dark blue there and in the first cell: %r)'
                       % (what, key, (dy, dx), shares))
        print('%s: a typed %s moved the player one cell' % (what, key))

        proc.send_signal(signal.SIGTERM)
        status, err = wait_exit(proc, 10, 'SIGTERM')
        if status != 0 or game_lines(err):
            raise Fail('%s: after SIGTERM status %d, stderr %r' % (what, status, err))
        print('%s: SIGTERM ends it with status 0' % what)

        proc = start_game(env, '--seed', str(seed))
        # Killed once the second game has had time to open its window (a
        # compositor that goes away sooner, even while the window is being
        # made, ends the game the same way).
        time.sleep(3)
        if proc.poll() is not None:
            raise Fail('%s: the second game ended before the compositor did: %s' % (what, proc.communicate()[1]))
        weston.proc.kill()
        weston.proc.wait()
        status, err = wait_exit(proc, 10, 'lost compositor')
        lines = game_lines(err)
        if status != 1 or len(lines) != 1 or 'display connection was lost' not in lines[0]:
            raise Fail('%s: compositor killed: status %d, stderr %r' % (what, status, err))
        print('%s: the compositor killed, status 1 and one line: %s' % (what, lines[0]))
    finally:
        if weston is not None:
            weston.close()
        x.close()


def main():
    work = sys.argv[1]
    # The scales named as arguments, else both.
    for scale in [int(a) for a in sys.argv[2:]] or (1, 2):
        headless(work, scale)
        on_x11_backend(work, scale)
    print('wayland_e2e: all passed')


if __name__ == '__main__':
    try:
        main()
    except Fail as e:
        print('wayland_e2e: FAIL: %s' % e, file=sys.stderr)
        sys.exit(1)
