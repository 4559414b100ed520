# web_bench.py -- the web page's figures for scripts/bench-report: first frame after a page load, tick period, file sizes
#
# Everything runs in one headless Chromium (tests/lib/cdp.py) next to its
# floor: a bare page of our own that puts one 1180 x 840 frame on a canvas as
# soon as its script runs, and that times plain 10 ms timer sleeps, the same
# sleep the game's loop yields to the browser with.
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'lib'))
import cdp  # noqa: E402
from web_e2e import serve  # noqa: E402

LOADS = 7        # page loads of each; the median is reported
TICKS = 600      # tick periods recorded, after the first SKIP
SKIP = 30
SLEEP_MS = 10

FLOOR_PAGE = '''<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title><link rel="icon" href="data:,"></head>
<body style="background:#000"><canvas id="canvas" width="1180" height="840"></canvas>
<script>
  const context = document.getElementById('canvas').getContext('2d', {alpha: false});
  const frame = new ImageData(1180, 840);
  frame.data.fill(255);
  context.putImageData(frame, 0, 0);
  window.firstFrameMs = performance.now();
  // The periods of n timer sleeps of ms each, back to back.
  window.sleepPeriods = async (n, ms) => {
    const periods = [];
    let last = performance.now();
    for (let i = 0; i < n; i++) {
      await new Promise(resolve => setTimeout(resolve, ms));
      const now = performance.now();
      periods.push(now - last);
      last = now;
    }
    return periods;
  };
</script></body></html>
'''


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def load_ms(page, url, expression):
    page.goto(url)
    value = page.wait_for(expression, 30, poll=0.01)
    if value is None:
        raise RuntimeError('%s: no first frame within 30 s' % url)
    return value


def measure(web_build, log):
    """The figures as a dict, or None when the page is not built."""
    site = os.path.join(web_build, 'site')
    wasm, js = os.path.join(site, 'mazechase.wasm'), os.path.join(site, 'mazechase.js')
    if not (os.path.exists(wasm) and os.path.exists(js)):
        return None
    figures = {'wasm_bytes': os.path.getsize(wasm), 'js_bytes': os.path.getsize(js)}
    with tempfile.TemporaryDirectory() as floor_dir:
        with open(os.path.join(floor_dir, 'index.html'), 'w') as f:
            f.write(FLOOR_PAGE)
        game_server, floor_server = serve(site), serve(floor_dir)
        game_url = 'http://127.0.0.1:%d/?seed=7' % game_server.server_port
        floor_url = 'http://127.0.0.1:%d/' % floor_server.server_port
        browser = cdp.Browser()
        try:
            page = browser.page()
            # Every load fetches the files anew, as a first visit does: not
            # from the HTTP cache, nor from the page's offline copy.
            page.send('Network.setCacheDisabled', {'cacheDisabled': True})
            page.send('Network.setBypassServiceWorker', {'bypass': True})
            log('timing %d page loads of each' % LOADS)
            game_ms, floor_ms = [], []
            for i in range(LOADS + 1):
                game = load_ms(page, game_url, 'window.Module && Module.mazeFirstFrameMs')
                floor = load_ms(page, floor_url, 'window.firstFrameMs')
                if i > 0:  # the first of each only warms the browser
                    game_ms.append(game)
                    floor_ms.append(floor)
            figures['load_ms'] = statistics.median(game_ms)
            figures['load_floor_ms'] = statistics.median(floor_ms)

            log('timing %d ticks in the page at %d ms, and %d bare sleeps' % (TICKS, SLEEP_MS, TICKS))
            load_ms(page, game_url + '&tick-ms=%d' % SLEEP_MS, 'window.Module && Module.mazeFirstFrameMs')
            page.eval('Module.mazeFrameTimes = []')
            deadline = time.time() + 60
            while page.eval('Module.mazeFrameTimes.length') < TICKS + SKIP + 1 and time.time() < deadline:
                time.sleep(0.2)
            times = page.eval('Module.mazeFrameTimes')[SKIP:]
            ticks = [b - a for a, b in zip(times, times[1:])][:TICKS]
            if len(ticks) < TICKS:
                raise RuntimeError('only %d ticks in 60 s' % len(ticks))
            load_ms(page, floor_url, 'window.firstFrameMs')
            sleeps = page.eval('sleepPeriods(%d, %d)' % (TICKS + SKIP, SLEEP_MS), timeout=120)[SKIP:]
            figures['tick_median_ms'] = statistics.median(ticks)
            figures['tick_p99_ms'] = percentile(ticks, 99)
            figures['sleep_median_ms'] = statistics.median(sleeps)
            figures['sleep_p99_ms'] = percentile(sleeps, 99)
        finally:
            browser.close()
            game_server.shutdown()
            floor_server.shutdown()
    return figures
