# wine_e2e.py -- the Windows game under Wine in an Xvfb: key codes, first frame, icon, a won game, a close within 500 ms
#
# Environment: MAZECHASE_EXE (the Windows game), PROBE_EXE (the kit's window
# probe, which echoes the key codes it reads), MAZESIM (the Linux mazesim,
# for reference frames and routes), WINE (the wine64 loader), WINEPREFIX set
# up already; SHOTS, when set, a folder to keep a screenshot of the window in.
# Wine without a window manager may draw its own caption and border inside
# the X window: the client area is found in the picture, not assumed at (0, 0).
import os
import subprocess
import tempfile
import threading
import time

os.environ.setdefault('MAZECHASE', '')
import pngread
from harness import FRAME_H, FRAME_W, wait_for
from play_e2e import check_icon, player_at, window_shows
from routes import COLS, ROWS, WIN_BOX, YELLOW, first_game, item_free_seed, sparkle_pixels
from xsession import XSession, count_colour

GAME = os.environ['MAZECHASE_EXE']
PROBE = os.environ['PROBE_EXE']
MAZESIM = os.environ['MAZESIM']
WINE = os.environ.get('WINE', '/usr/lib/wine/wine64')
W, H = FRAME_W, FRAME_H
CLOSE_LIMIT = 0.500


class Client:
    """The game's client area inside the X window, at (dx, dy)."""

    def __init__(self, session, win, dx, dy):
        self.session, self.win, self.dx, self.dy = session, win, dx, dy

    def grab_raw(self, _win=None):
        width, height, stride, data = self.session.grab_raw(self.win)
        return W, H, stride, data[self.dy * stride + self.dx * 4:]


def find_window(session, title='mazechase', min_width=W, timeout=20.0):
    """The viewable window named title, at least min_width wide (Wine may
    map it small first; one program at a time runs)."""
    found = wait_for(lambda: search_named(session, session.dpy.screen().root, title, min_width), timeout)
    if found is None:
        raise AssertionError('no window named %s' % title)
    return found


def probe_parts(session, tmp):
    """Frames presented in parts (a square walking across the pattern) leave
    the window showing the last frame, as the probe wrote it."""
    png, out_path = os.path.join(tmp, 'parts.png'), os.path.join(tmp, 'parts.out')
    with open(out_path, 'wb') as out:
        proc = subprocess.Popen([WINE, PROBE, 'parts', png], env=session.env, stdout=out, stderr=subprocess.DEVNULL)
    try:
        win = find_window(session, 'kit window probe', 320)
        wait_for(lambda: b'still' in open(out_path, 'rb').read(), 30)
        time.sleep(0.3)  # a refresh or two
        # The probe opens at the largest whole scale that fits the screen.
        k = max(1, win.get_geometry().width // 320)
        res = subprocess.run(['/usr/bin/python3', os.path.join(os.path.dirname(__file__), 'xframe.py'), '--scale',
                              str(k), str(win.id), png], env=session.env, capture_output=True, text=True,
                             timeout=60)
        if res.returncode != 0:
            raise AssertionError('after frames in parts the window differs from the last frame: %s' % res.stdout)
        print('probe: frames in parts leave the window at %dx showing the last frame' % k)
        close_timed(session, proc, win, 'probe after frames in parts')
    finally:
        if proc.poll() is None:
            proc.kill()


def wait_size(session, win, size, timeout=10):
    return wait_for(lambda: (win.get_geometry().width, win.get_geometry().height) == size, timeout)


def scaled_and_fullscreen(tmp):
    """On a screen twice as large, --scale 2 shows the first frame at 2x
    (the maze area, pixel for pixel, sparkles aside); --fullscreen fills the
    screen and F11 gives the window back at the start size."""
    # Wine keeps the screen it first saw for the prefix's life: its processes
    # end, and start anew on the larger screen.
    wineserver = os.path.join(os.path.dirname(WINE), 'wineserver')
    for flag in ('-k', '-w'):
        subprocess.run([wineserver, flag], timeout=30, stderr=subprocess.DEVNULL)
    session = XSession(2560, 2048)
    try:
        settle_wine(session)
        seed = 7
        png, trace = os.path.join(tmp, 's2.png'), os.path.join(tmp, 's2.jsonl')
        subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png, '--trace', trace], check=True,
                       timeout=60)
        for args, size in ((['--scale', '2'], (2 * W, 2 * H)), (['--fullscreen'], (2560, 2048))):
            proc = subprocess.Popen([WINE, GAME, '--seed', str(seed)] + args, env=session.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                win = find_window(session)
                if not wait_size(session, win, size):
                    geo = win.get_geometry()
                    raise AssertionError('%s: the window is %dx%d, not %dx%d' % (' '.join(args), geo.width,
                                                                                 geo.height, *size))
                if args[0] == '--scale':
                    result = None
                    for _ in range(20):
                        result = subprocess.run(['/usr/bin/python3', os.path.join(os.path.dirname(__file__),
                                                                                  'xframe.py'),
                                                 '--scale', '2', str(win.id), png, trace], env=session.env,
                                                capture_output=True, text=True, timeout=60)
                        if result.returncode == 0:
                            break
                        time.sleep(0.25)
                    if result.returncode != 0:
                        raise AssertionError('--scale 2: the window differs from mazesim\'s frame at 2x: %s' %
                                             result.stdout + result.stderr)
                    print('--scale 2: a %dx%d client area showing mazesim\'s first frame at 2x' % size)
                else:
                    print('--fullscreen: the window fills the %dx%d screen' % size)
                    session.xdotool('windowfocus', '--sync', str(win.id))
                    session.xdotool('key', 'F11')
                    start = (2 * W, 2 * H)  # the largest whole scale that fits this screen
                    if not wait_size(session, win, start):
                        geo = win.get_geometry()
                        raise AssertionError('F11 left the window at %dx%d, not %dx%d' % (geo.width, geo.height,
                                                                                          *start))
                    print('F11: back to a %dx%d window' % start)
                close_timed(session, proc, win, ' '.join(args))
            finally:
                if proc.poll() is None:
                    proc.kill()
            wait_gone(session)
    finally:
        session.close()


def search_named(session, win, title, min_width=0):
    try:
        if (win.get_wm_name() == title and win.get_attributes().map_state == 2 and
                win.get_geometry().width >= min_width):
            return win
        children = win.query_tree().children
    except Exception:
        return None
    for child in children:
        hit = search_named(session, child, title, min_width)
        if hit is not None:
            return hit
    return None


def reference(seed, tmp, lang_args=()):
    png, trace = os.path.join(tmp, 'f%d.png' % seed), os.path.join(tmp, 't%d.jsonl' % seed)
    subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png, '--trace', trace] + list(lang_args),
                   check=True, timeout=60)
    width, height, rows = pngread.read_png(png)
    return rows, sparkle_pixels(first_game(seed))


def rgb_rows(raw, dx, dy):
    width, height, stride, data = raw
    rows = []
    for y in range(dy, min(height, dy + H)):
        line = data[y * stride + dx * 4:y * stride + (dx + W) * 4]
        rows.append(bytes(v for x in range(len(line) // 4) for v in (line[4 * x + 2], line[4 * x + 1], line[4 * x])))
    return rows


def differences(raw, dx, dy, frame, skip):
    shown = rgb_rows(raw, dx, dy)
    if len(shown) < H or len(shown[0]) < W * 3:
        return W * H
    n = 0
    for y in range(H):
        want = bytes(v for px in frame[y] for v in px)
        if want == shown[y]:
            continue
        for x in range(W):
            if want[3 * x:3 * x + 3] != shown[y][3 * x:3 * x + 3] and (x, y) not in skip:
                n += 1
    return n


def locate(session, win, frame):
    """The client area's offset in the X window: where the frame's panel
    border line (white, x 985..1175 at y 5) and the entrance marker sit."""
    width, height, stride, data = session.grab_raw(win)
    if (width, height) == (W, H):
        return 0, 0
    top = bytes(v for px in frame[5][985:1176] for v in px)
    for dy in range(0, height - H + 1):
        for dx in range(0, width - W + 1):
            line = data[(dy + 5) * stride + (dx + 985) * 4:(dy + 5) * stride + (dx + 1176) * 4]
            if bytes(v for x in range(191) for v in (line[4 * x + 2], line[4 * x + 1], line[4 * x])) == top:
                return dx, dy
    return None


def launch(session, seed, extra=()):
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen([WINE, GAME, '--seed', str(seed)] + list(extra), env=session.env,
                            stdout=subprocess.DEVNULL, stderr=err)
    proc.err_file = err  # what it printed, for the tests that want nothing
    # Every launch has a time limit, whatever happens to the test.
    guard = threading.Timer(180, proc.kill)
    guard.daemon = True
    guard.start()
    try:
        return proc, find_window(session)
    except AssertionError:
        proc.kill()
        proc.wait()
        err.seek(0)
        raise AssertionError('seed %d: the game opened no window (status %s): %s' %
                             (seed, proc.returncode, err.read().decode(errors='replace').strip()))


def client_of(session, proc, win, frame, timeout=20):
    at = wait_for(lambda: locate(session, win, frame), timeout, poll=0.1)
    if at is None:
        raise AssertionError('the game frame never showed in the window')
    return Client(session, win, *at)


def close_timed(session, proc, win, what):
    t0 = time.monotonic()
    session.delete_window(win)
    try:
        status = proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError('%s: the game did not end when its window was closed' % what)
    took = time.monotonic() - t0
    if status != 0:
        raise AssertionError('%s: exit status %d after the close' % (what, status))
    if took > CLOSE_LIMIT:
        raise AssertionError('%s: took %.0f ms to end after the close' % (what, took * 1000))
    print('%s: closed, status 0 in %.0f ms' % (what, took * 1000))


def wait_gone(session, timeout=5, title='mazechase'):
    wait_for(lambda: search_named(session, session.dpy.screen().root, title) is None, timeout)


def save_shot(session, win, name):
    folder = os.environ.get('SHOTS')
    if not folder:
        return
    import struct
    import zlib
    width, height, stride, data = session.grab_raw(win)
    raw = b''.join(b'\0' + bytes(v for x in range(width) for v in (data[y * stride + 4 * x + 2],
                                                                    data[y * stride + 4 * x + 1],
                                                                    data[y * stride + 4 * x]))
                   for y in range(height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def first_frames(session, tmp):
    # The last run is the game in English, its panel compared with mazesim's English frame.
    for seed, lang_args in ((7, ()), (123456, ()), (7, ('--lang', 'en'))):
        frame, skip = reference(seed, tmp, lang_args)
        proc, win = launch(session, seed, lang_args)
        what = 'seed %d%s' % (seed, ' ' + ' '.join(lang_args) if lang_args else '')
        try:
            client = client_of(session, proc, win, frame)
            # Until the first composed frame reaches the screen the window is
            # black; every later frame is the same picture, sparkles aside.
            best = None
            for _ in range(20):
                best = differences(session.grab_raw(win), client.dx, client.dy, frame, skip)
                if best == 0:
                    break
                time.sleep(0.25)
            geo = win.get_geometry()
            if best != 0:
                save_shot(session, win, 'first-frame-%d%s.png' % (seed, '-en' if lang_args else ''))
                raise AssertionError('%s: %d pixels of the window differ from mazesim\'s frame' % (what, best))
            print('%s: the %dx%d client area at (%d, %d) of the %dx%d window is mazesim\'s first frame, '
                  'text included' % (what, W, H, client.dx, client.dy, geo.width, geo.height))
            if seed == 7 and not lang_args:
                save_shot(session, win, 'window.png')
                check_icon(session, win)
                print('icon: the player\'s sprite')
            close_timed(session, proc, win, what)
        finally:
            if proc.poll() is None:
                proc.kill()
        wait_gone(session)


ARROWS = {'w': 'Up', 'd': 'Right', 's': 'Down', 'a': 'Left'}


def play_to_win(session, tmp, arrows=False):
    """The item-free route typed (or pressed with the arrow keys) wins and
    the next game begins; with no gamepad the game prints nothing."""
    seed, keys = item_free_seed()
    how = 'the arrow keys' if arrows else 'typing'
    frame, _skip = reference(seed, tmp)
    # The game is recorded (Wine's Z: drive is the Linux root), and the
    # record replays on Linux to the win.
    record = os.path.join(tmp, 'wine.rec')
    proc, win = launch(session, seed, ['--record', 'Z:' + record])
    try:
        client = client_of(session, proc, win, frame)
        if not window_shows(client, win, lambda raw: player_at(raw, 0, 0), 10):
            raise AssertionError('seed %d: the player never showed on the entrance' % seed)
        session.xdotool('windowfocus', '--sync', str(win.id))
        baseline = count_colour(client.grab_raw(), YELLOW, WIN_BOX)
        if arrows:
            session.xdotool('key', '--delay', '45', *[ARROWS[k] for k in keys])
        else:
            session.xdotool('type', '--delay', '45', keys)
        if not window_shows(client, win, lambda raw: count_colour(raw, YELLOW, WIN_BOX) > baseline + 80, 30):
            save_shot(session, win, 'no-win.png')
            raise AssertionError('seed %d: no win message after %d keys by %s' % (seed, len(keys), how))
        print('seed %d: the %d keys of the item-free route by %s; the win message shows' % (seed, len(keys), how))
        if not window_shows(client, win, lambda raw: player_at(raw, 0, 0) and not player_at(raw, ROWS - 1, COLS - 1),
                        10):
            raise AssertionError('seed %d: the next game did not begin after the win' % seed)
        print('seed %d: the next game began' % seed)
        time.sleep(1.5)  # what was read is in the record within a second
        close_timed(session, proc, win, 'after the win by %s' % how)
        proc.err_file.seek(0)
        said = proc.err_file.read().decode(errors='replace').strip()
        if said:
            raise AssertionError('with no gamepad the game printed: %s' % said)
        out = subprocess.run([MAZESIM, '--replay', record, '--trace', '-'], capture_output=True, text=True,
                             timeout=120)
        if out.returncode != 0 or '"end":"won"' not in out.stdout and '"end":1' not in out.stdout:
            raise AssertionError('the Windows record does not replay on Linux to the win: %s' % out.stderr.strip())
        print('seed %d: the record made under Wine replays on Linux to the win' % seed)
    finally:
        if proc.poll() is None:
            proc.kill()
    wait_gone(session)


def probe_keys(session, tmp):
    """Typed characters reach the key queue in order with the codes of the
    Linux build, Return, Escape, Backspace and Tab included; a close during a
    long sleep of the game thread still ends the process at once."""
    want = [119, 97, 115, 100, 87, 65, 83, 13, 27, 8, 9, 119, 100, 115, 97]
    for sleepy in (False, True):
        out_path = os.path.join(tmp, 'probe%d.out' % sleepy)
        with open(out_path, 'wb') as out:
            proc = subprocess.Popen([WINE, PROBE] + (['sleep'] if sleepy else []), env=session.env, stdout=out,
                                    stderr=subprocess.DEVNULL)
        guard = threading.Timer(120, proc.kill)
        guard.daemon = True
        guard.start()
        try:
            win = find_window(session, 'kit window probe', 320)
        except AssertionError:
            proc.kill()
            raise
        wait_for(lambda: b'ready' in open(out_path, 'rb').read(), 10)
        if not sleepy:
            session.xdotool('windowfocus', '--sync', str(win.id))
            session.xdotool('type', '--delay', '40', 'wasdWAS')
            session.xdotool('key', '--delay', '40', 'Return', 'Escape', 'BackSpace', 'Tab')
            session.xdotool('key', '--delay', '40', 'Up', 'Right', 'Down', 'Left')
            got = []
            deadline = time.time() + 10
            while got != want and time.time() < deadline:
                time.sleep(0.05)
                got = [int(line.split()[1]) for line in open(out_path, 'rb').read().decode().splitlines()
                       if line.startswith('key ')]
            if got != want:
                proc.kill()
                raise AssertionError('typed wasdWAS, Return, Escape, Backspace, Tab and the arrows; the probe read %r'
                                     % got)
            print('probe: the key codes %s arrived in order' % ' '.join(map(str, got)))
        close_timed(session, proc, win, 'probe during a long sleep' if sleepy else 'probe')
        guard.cancel()
        wait_gone(session, title='kit window probe')


def settle_wine(session):
    """A new prefix finishes its set-up at the first program that opens a
    window on a display, and that program's window can fail to open: start
    the probe until one shows its window, before anything is measured."""
    for attempt in range(3):
        proc = subprocess.Popen([WINE, PROBE, 'sleep'], env=session.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            win = find_window(session, 'kit window probe', 320, timeout=60)
        except AssertionError:
            win = None
        if win is not None:
            session.delete_window(win)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        if win is not None:
            print('wine: ready after %d start(s) of the probe' % (attempt + 1))
            time.sleep(0.5)
            return
    raise AssertionError('Wine never opened a window')


def main():
    session = XSession()
    try:
        settle_wine(session)
        with tempfile.TemporaryDirectory() as tmp:
            probe_keys(session, tmp)
            probe_parts(session, tmp)
            first_frames(session, tmp)
            play_to_win(session, tmp)
            play_to_win(session, tmp, arrows=True)
            scaled_and_fullscreen(tmp)
    finally:
        session.close()


if __name__ == '__main__':
    main()
