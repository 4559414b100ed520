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

sys.path.insert(0, os.path.dirname(__file__))
import pngread  # noqa: E402
from routes import CELL, DARK_BLUE, first_game, item_free_seed, sparkle_pixels  # noqa: E402
from xsession import XSession  # noqa: E402

MAZECHASE = os.environ['MAZECHASE']
MAZESIM = os.environ['MAZESIM']
FW, FH = 1180, 840
# Lines libdecor prints on its own when it finds no decoration plugin.
LIBDECOR_NOISE = ('Couldn\'t open plugin directory', 'No plugins found, falling back on no decorations')


class Fail(AssertionError):
    pass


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
        args = ['weston', '--backend=%s-backend.so' % backend, '--use-pixman', '--socket=' + self.socket,
                '--width=%d' % size[0], '--height=%d' % size[1], '--scale=%d' % scale, '--debug', '--no-config',
                '--idle-time=0']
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
        """The output as weston-screenshooter saw it: (width, height, rows)."""
        path = self.screenshot_file(work)
        picture = pngread.read_png(path)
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


def rows_pixel(rows):
    return lambda px, py: rows[py][px]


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


def start_game(env, *args):
    return subprocess.Popen([MAZECHASE] + list(args), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


def dark_blue_corner(rows, x0=0, y0=0, x1=None, y1=None):
    """The top-left corner of the dark blue pixels (the player) in rows."""
    xs, ys = [], []
    y1 = len(rows) if y1 is None else y1
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, len(row) if x1 is None else x1):
            if row[x] == DARK_BLUE:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys)) if xs else None


def check_frame(shot, frame, skip, k, what):
    """The frame is in the screenshot at k times its size, each frame pixel a
    k x k block of its colour (sparkles aside); returns its place."""
    w, h, rows = shot
    fx, fy = dark_blue_corner(frame)
    got = dark_blue_corner(rows)
    if got is None:
        raise Fail('%s: no player in the screenshot' % what)
    ox, oy = got[0] - k * fx, got[1] - k * fy
    if ox < 0 or oy < 0 or ox + k * FW > w or oy + k * FH > h:
        raise Fail('%s: the frame at %d, %d, %dx its size, does not lie on the %dx%d output' % (what, ox, oy, k, w, h))
    bad = []
    for y in range(0, FH, 2):
        for x in range(0, FW, 2):
            if (x, y) in skip:
                continue
            want = frame[y][x]
            block = {rows[oy + k * y + j][ox + k * x + i] for j in range(k) for i in range(k)}
            if block != {want}:
                bad.append((x, y, sorted(block), want))
    if bad:
        raise Fail('%s: %d frame pixels differ from mazesim\'s at %dx, first %r' % (what, len(bad), k, bad[:3]))
    return ox, oy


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
    pixel, a typed key moves the player (at scale 1), SIGTERM ends it with 0,
    and killing the compositor ends it with one line and status 1."""
    seed, keys = item_free_seed()  # its first key is a move the maze allows
    png, trace = os.path.join(work, 'f.png'), os.path.join(work, 't.jsonl')
    subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png, '--trace', trace], check=True,
                   timeout=60)
    _, _, frame = pngread.read_png(png)
    skip = set(sparkle_pixels(first_game(seed)))
    size = (1300, 950) if scale == 1 else (1200, 880)
    x = XSession(size[0] * scale + 40, size[1] * scale + 40)
    weston = None
    try:
        weston = Weston(work, 'x11', scale, env=x.env, size=size)
        env = weston.client_env()
        # Weston draws its pointer into the output: put it in the panel's corner.
        output = weston_window(x, size[0] * scale, size[1] * scale)
        x.xdotool('mousemove', '--window', str(output), '1', '1')
        proc = start_game(env, '--seed', str(seed))
        what = 'weston on X, scale %d' % scale
        # Screenshots until the frame is there: the game's first frame goes
        # through a software GL, slow on a busy machine.
        t0 = time.time()
        deadline = t0 + 120
        place = None
        while place is None:
            try:
                place = check_frame(weston.screenshot(work), frame, skip, scale, what)
            except Fail:
                if time.time() > deadline or proc.poll() is not None:
                    raise
                time.sleep(0.5)
        print('%s: the first frame at %dx real pixels, equal to mazesim\'s (at %r; shown after %.1f s)'
              % (what, scale, place, time.time() - t0))

        # A key typed into weston's X window reaches the game through weston's seat.
        # Keys at 1x only: at 2x the software GL that draws the window on a
        # busy machine can take longer per picture than the robot needs to
        # catch a player who stays put, so a screenshot may show the slide.
        if scale == 1:
            # Weston gives its keyboard to the surface clicked last; then the
            # pointer goes back to the corner, out of the screenshots.
            x.xdotool('windowfocus', '--sync', str(output))
            x.xdotool('mousemove', '--window', str(output), str(place[0] + 200 * scale), str(place[1] + 200 * scale))
            x.xdotool('click', '1')
            x.xdotool('mousemove', '--window', str(output), '1', '1')
            key = keys[0]
            dx, dy = {'d': (1, 0), 's': (0, 1), 'a': (-1, 0), 'w': (0, -1)}[key]
            x.xdotool('key', '--delay', '100', key)
            # Five seconds after the move the robot sets out and soon catches a
            # player who stays put: the pictures are taken at once and read later
            # (reading a PNG takes Python seconds).
            time.sleep(0.8)
            files = [weston.screenshot_file(work) for _ in range(2)]
            shares = [player_share(rows_pixel(pngread.read_png(f)[2]), place, scale, dy, dx) for f in files]
            if max(shares) <= 0.5:
                raise Fail('%s: typed %s, the player is not in cell %r (%r of it dark blue)' % (what, key, (dy, dx), shares))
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
    # The 2x output on weston's X11 backend is drawn by a software GL at four
    # times the pixels: on a loaded machine its first frame can take minutes,
    # so it runs only when asked for (an argument of 2, or
    # MAZECHASE_TEST_HIDPI=1); the seatless start is checked at both scales.
    asked = [int(a) for a in sys.argv[2:]]
    for scale in asked or (1, 2):
        headless(work, scale)
        if scale == 1 or asked or os.environ.get('MAZECHASE_TEST_HIDPI') == '1':
            on_x11_backend(work, scale)
    print('wayland_e2e: all passed')


if __name__ == '__main__':
    try:
        main()
    except Fail as e:
        print('wayland_e2e: FAIL: %s' % e, file=sys.stderr)
        sys.exit(1)
