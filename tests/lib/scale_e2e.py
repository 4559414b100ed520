# scale_e2e.py -- the window at sizes that are not a whole scale: after many frames presented in parts it shows the last frame scaled by the sharp filter
#
# The kit's window probe shows its pattern whole, waits for a key, then walks
# a square across it in frames presented as the two parts that changed, and
# writes the last frame to a PNG. Before the key the window is given the size
# under test, so every later frame is drawn part by part at that scale: a
# part mapped short, or a filter's reach forgotten, leaves a stale trail.
import os
import subprocess
import sys
import time

import pngread
import sharpscale
from fit_e2e import Fail, Screen, pixel, wait_for

PROBE = os.environ['KIT_WINDOW_PROBE']
PW, PH = 320, 240


def frame_rect(aw, ah):
    """Where a PW x PH frame is drawn in an aw x ah client area (worked out
    here on its own, as fit_e2e does for the game's frame)."""
    if aw * PH <= ah * PW:
        w, h = aw, (aw * PH * 2 + PW) // (PW * 2)
    else:
        w, h = (ah * PW * 2 + PH) // (PH * 2), ah
    return (aw - w) // 2, (ah - h) // 2, w, h


def read_line(proc, want, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        if line.strip() == want:
            return
    raise Fail('the probe never printed %r' % want)


def one_size(screen, work, size, what):
    png = os.path.join(work, 'parts-%dx%d.png' % size)
    proc, win = screen.start(PROBE, 'parts', png, 'key', title='kit window probe')
    read_line(proc, 'ready', 10)
    # The window first takes its start size (4x), fitted inside the window
    # manager's frame once that is drawn; then the size under test.
    screen.settle(win, lambda g: (g[2], g[3]) == (4 * PW, 4 * PH))
    screen.x.xdotool('windowsize', str(win.id), str(size[0]), str(size[1]))
    screen.settle(win, lambda g: (g[2], g[3]) == size)
    time.sleep(0.3)
    screen.key(win, 'x')
    read_line(proc, 'still', 20)
    _, _, rows = pngread.read_png(png)
    rect = frame_rect(*size)
    rx, ry, rw, rh = rect
    scaled = sharpscale.Scaled(rows, rw, rh)
    bad = None

    def shows():
        nonlocal bad
        raw = screen.grab(win)
        bad = sharpscale.differing(lambda x, y: pixel(raw, rx + x, ry + y), scaled, (0, 0, rw, rh))
        w, h = raw[0], raw[1]
        bars = [(x, y) for y in range(0, h, 2) for x in range(0, w, 2)
                if not (rx <= x < rx + rw and ry <= y < ry + rh) and any(pixel(raw, x, y))]
        bad += [(x, y, 'a bar not black') for x, y in bars[:5]]
        return not bad
    try:
        wait_for(shows, 5, '')
    except Fail:
        raise Fail('%s (%dx%d, the picture at %r): %d window pixels are not the last frame scaled, first %r'
                   % (what, size[0], size[1], rect, len(bad), bad[:5]))
    screen.x.delete_window(win)
    proc.wait(timeout=10)
    print('%s: %dx%d, the picture at %r equals the last of 60 frames in parts, scaled' % (what, size[0], size[1], rect))


def main():
    work = sys.argv[1]
    s = Screen(1920, 1080)
    try:
        for size, what in (((381, 286), '1.19x'), ((480, 360), '1.5x'), ((822, 617), '2.57x'),
                           ((700, 400), '1.67x letterboxed'), ((250, 188), '0.78x')):
            one_size(s, work, size, what)
    finally:
        s.close()
    print('scale_e2e: all passed')


if __name__ == '__main__':
    try:
        main()
    except Fail as e:
        print('scale_e2e: FAIL: %s' % e, file=sys.stderr)
        sys.exit(1)
