# web_refresh.py -- the page's canvas after many incremental presents at scales that are not whole: the whole frame scaled
#
# Cases for web_e2e.py (CASES, each called with its context). Every present
# after the first puts only the changed parts on the canvas; a part left out,
# put at the wrong place or scaled from a stale frame shows as canvas pixels
# that are not the page's own frame scaled by the sharp filter
# (sharpscale.py). The frame and the canvas are read in one task of the
# page, between two presents, so they belong to the same moment.
import base64
import time

import sharpscale
from harness import FRAME_H, FRAME_W, wait_for
from web_e2e import type_keys

PRESENTS = 150  # incremental presents between the canvas's first and the reading

# (what, device metrics): the canvas at 0.92 of the frame, at 1.23 device
# pixels a frame pixel (a whole CSS scale at a pixel ratio of 1.23), and on a
# phone held sideways at a pixel ratio of 3 (1.39).
VIEWS = [
    ('0.92', {'width': 1121, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False}),
    ('1.23', {'width': 1200, 'height': 1000, 'deviceScaleFactor': 1.23, 'mobile': False}),
    ('phone', {'width': 844, 'height': 390, 'deviceScaleFactor': 3, 'mobile': True}),
]

READ_JS = '''(() => {
  const c = document.getElementById('canvas');
  const b64 = bytes => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 32768) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    return btoa(s);
  };
  return [c.width, c.height, Module.mazeFrames, b64(c.getContext('2d').getImageData(0, 0, c.width, c.height).data),
          b64(Module.mazeReadFrame())];
})()'''


def drawn_rect(cw, ch):
    """Where the frame lies in a canvas of cw x ch: as large as fits, centred
    (the backend's frameRect)."""
    if cw * FRAME_H <= ch * FRAME_W:
        rw, rh = cw, (cw * FRAME_H * 2 + FRAME_W) // (FRAME_W * 2)
    else:
        rw, rh = (ch * FRAME_W * 2 + FRAME_H) // (FRAME_H * 2), ch
    return (cw - rw) // 2, (ch - rh) // 2, rw, rh


def stale_pixels(cw, ch, canvas, frame):
    """The canvas pixels (x, y, got, wanted) that are not the frame scaled
    into its drawn rectangle, or not black around it."""
    rows = [[tuple(frame[(y * FRAME_W + x) * 4:(y * FRAME_W + x) * 4 + 3]) for x in range(FRAME_W)]
            for y in range(FRAME_H)]
    rx, ry, rw, rh = drawn_rect(cw, ch)

    def got(x, y):
        at = ((ry + y) * cw + rx + x) * 4
        return canvas[at], canvas[at + 1], canvas[at + 2]

    bad = sharpscale.differing(got, sharpscale.Scaled(rows, rw, rh), (0, 0, rw, rh))
    for y in range(ch):
        for x in range(cw):
            if rx <= x < rx + rw and ry <= y < ry + rh:
                continue
            at = (y * cw + x) * 4
            if canvas[at] or canvas[at + 1] or canvas[at + 2]:
                bad.append((x - rx, y - ry, tuple(canvas[at:at + 3]), (0, 0, 0)))
    return bad


def case_refreshes(ctx):
    """At each of VIEWS, after the player and the robot have moved and every
    glyph has sparkled for PRESENTS presents, each of them putting only the
    changed parts, the canvas is the page's current frame scaled."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    shown = []
    for what, metrics in VIEWS:
        page.send('Emulation.setDeviceMetricsOverride', metrics)
        page.goto('%s/?seed=7' % ctx.base)
        fitted = page.wait_for("(() => { const c = document.getElementById('canvas');"
                               " return window.Module && Module.mazeReadFrame && c.width === Module.mazeCanvasW"
                               " && c.height === Module.mazeCanvasH && c.width !== %d && Module.mazeFrames; })()"
                               % FRAME_W, 20)
        if not fitted:
            raise AssertionError('%s: the canvas never took the device pixels it covers' % what)
        type_keys(page, 'ddssddssdd')
        if not wait_for(lambda: page.eval('Module.mazeFrames') >= fitted + PRESENTS, 30):
            raise AssertionError('%s: fewer than %d presents in 30 s' % (what, PRESENTS))
        cw, ch, frames, canvas, frame = page.eval(READ_JS, timeout=60)
        canvas, frame = base64.b64decode(canvas), base64.b64decode(frame)
        if len(frame) != FRAME_W * FRAME_H * 4 or len(canvas) != cw * ch * 4:
            raise AssertionError('%s: read %d frame and %d canvas bytes' % (what, len(frame), len(canvas)))
        bad = stale_pixels(cw, ch, canvas, frame)
        if bad:
            raise AssertionError('%s: after %d presents %d canvas pixels are not the frame scaled, first %r'
                                 % (what, frames - fitted, len(bad), bad[:5]))
        shown.append('%s at %dx%d after %d presents' % (what, cw, ch, frames - fitted))
        time.sleep(0.1)
    page.send('Emulation.clearDeviceMetricsOverride')
    page.send('Page.close')
    return 'the canvas is the frame scaled: ' + ', '.join(shown)


CASES = (case_refreshes,)
