# apng_browser.py -- mazesim's animated PNG in headless Chromium: it plays, and Chromium's frames are ours
#
# The animation of a short game is served on 127.0.0.1 and opened as a page:
# two looks a second apart differ (it animates), and Chromium's own decoder
# (ImageDecoder) gives, frame for frame, the pictures that tests/lib's reader
# gives, each with the same delay.
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

import cdp
from harness import FRAME_H, FRAME_W
from apngread import read_apng

MAZESIM = os.environ['MAZESIM']
GOLDEN = os.path.join(os.environ['TEST_DATA'], 'golden')

# FNV-1a over the RGB bytes of a canvas's pixels, in JavaScript and in Python.
DIGEST_JS = '''
function digest(ctx, w, h) {
    const d = ctx.getImageData(0, 0, w, h).data;
    let x = 0x811c9dc5;
    for (let i = 0; i < d.length; i += 4) {
        for (let k = 0; k < 3; ++k) { x ^= d[i + k]; x = Math.imul(x, 0x01000193) >>> 0; }
    }
    return x;
}
'''


def digest(rows):
    x = 0x811c9dc5
    for row in rows:
        for b in row:
            x = ((x ^ b) * 0x01000193) & 0xFFFFFFFF
    return x


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def fail(message):
    print('apng_browser: FAIL: ' + message, file=sys.stderr)
    sys.exit(1)


def main():
    work = tempfile.mkdtemp(prefix='apng_browser.')
    anim = os.path.join(work, 'game.png')
    subprocess.run([MAZESIM, '--seed', '42', '--keys', os.path.join(GOLDEN, 'seed42.keys'), '--ticks', '160',
                    '--apng', anim], check=True, timeout=120)
    _, _, frames, _ = read_apng(anim)
    picked = sorted({0, 1, 2, len(frames) // 3, len(frames) // 2, len(frames) - 1})
    want = {i: (frames[i][0], digest(frames[i][1])) for i in picked}

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=work))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d' % server.server_address[1]
    browser = cdp.Browser()
    try:
        page = browser.page()
        # The animation in a page, which keeps painting (a screenshot shows
        # what is painted).
        with open(os.path.join(work, 'view.html'), 'w') as f:
            f.write('<!doctype html><html><head><link rel="icon" href="data:,"></head><body style="margin:0">'
                    '<img src="game.png">'
                    '<script>function paint() { requestAnimationFrame(paint); } paint();</script></body></html>')
        page.goto(base + '/view.html')
        if not page.wait_for('document.images.length == 1 && document.images[0].complete && '
                             'document.images[0].naturalWidth == %d' % FRAME_W, 20):
            fail('Chromium did not load the animation')
        shots = [os.path.join(work, 'look%d.png' % i) for i in range(2)]
        page.screenshot(shots[0])
        time.sleep(1.0)
        page.screenshot(shots[1])
        if open(shots[0], 'rb').read() == open(shots[1], 'rb').read():
            fail('two screenshots a second apart show the same picture: it does not animate')

        got = page.eval(DIGEST_JS + '''(async () => {
            const data = await (await fetch('/game.png')).arrayBuffer();
            const decoder = new ImageDecoder({data, type: 'image/png'});
            await decoder.tracks.ready;
            const track = decoder.tracks.selectedTrack;
            await decoder.completed;
            const out = {count: track.frameCount, frames: {}};
            const c = document.createElement('canvas');
            c.width = %d; c.height = %d;
            const ctx = c.getContext('2d');
            for (const i of %s) {
                const {image} = await decoder.decode({frameIndex: i});
                ctx.drawImage(image, 0, 0);
                out.frames[i] = [Math.round(image.duration / 1000), digest(ctx, c.width, c.height)];
                image.close();
            }
            return out;
        })()''' % (FRAME_W, FRAME_H, picked), timeout=60)
        if got['count'] != len(frames):
            fail('Chromium finds %d frames, the file holds %d' % (got['count'], len(frames)))
        for i in picked:
            if tuple(got['frames'][str(i)]) != want[i]:
                fail('frame %d: Chromium gives (delay, digest) %r, the reader %r' % (i, got['frames'][str(i)],
                                                                                       want[i]))
        if page.errors():
            fail('console errors: %r' % page.errors())
        print('apng_browser: %d frames; it animates; frames %s decode alike with their delays' % (len(frames),
                                                                                                 picked))
    finally:
        browser.close()
        server.shutdown()


if __name__ == '__main__':
    main()
