# web_bench.py -- the web page's figures for scripts/bench-report: first frame after a page load, tick period, CPU
# when shown scaled, file sizes
#
# Everything runs in one headless Chromium (tests/lib/cdp.py) next to its
# floor: a bare page of our own that puts one 1180 x 840 frame on a canvas as
# soon as its script runs, and that times plain 10 ms timer sleeps, the same
# sleep the game's loop yields to the browser with. The page's CPU, shown at a
# scale that is not whole and on a phone, is measured beside a page that
# shows a canvas of the same size at the same size and changes a 28-pixel
# square every 30 ms, and beside a page that puts on a canvas like the game's
# the very rectangles the game page put, with no game behind them: what the
# browser costs to show the frame's changes, whoever makes them.
import json
import os
import statistics
import tempfile
import time

import cdp
from web_e2e import serve

LOADS = 7        # page loads of each; the median is reported
CPU_S = 8.0      # how long the browser's CPU is counted for each page
# The page is counted once it has settled: for the first 10 s or so the
# browser compiles the game's hottest functions anew, in the background, which
# took about 3 % of a core over the 8 s from 1 s after the first frame and
# nothing after 10 s; a floor page has nothing to compile.
WARM_S = 12.0
CPU_RUNS = 3     # runs of the game page and its floor page, by turns; the fastest of each is reported
CLK_TCK = os.sysconf('SC_CLK_TCK')
# The page shown scaled: a desktop window in which the canvas comes out at
# 0.92 of its size (not a whole scale), and a phone held sideways.
SCALED_VIEWS = {
    'desktop': {'width': 1121, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False},
    'phone': {'width': 844, 'height': 390, 'deviceScaleFactor': 3, 'mobile': True},
}
PARTS_S = 3.0    # how long the game page's puts are recorded for the page that puts the same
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


# The floor pages of a page that shows the game scaled begin alike: a
# canvas given the CSS size, place and class the game page's canvas had (w,
# h, left, top, cls in the query), then the page's own script.
def laid_out_page(title, script):
    return '''<!doctype html>
<html><head><meta charset="utf-8"><title>%s</title><link rel="icon" href="data:,">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; background: #000; overflow: hidden; }
canvas { display: block; } canvas.crisp { image-rendering: pixelated; }</style></head>
<body><canvas id="canvas" width="1180" height="840"></canvas>
<script>
  const q = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  canvas.style.width = q.get('w');
  canvas.style.height = q.get('h');
  canvas.style.marginTop = q.get('top') + 'px';
  canvas.style.marginLeft = q.get('left') + 'px';
  canvas.className = q.get('cls') || '';
%s</script></body></html>
''' % (title, script)


# The floor of the rows: a canvas of the frame's size that puts a
# 28-pixel square every 30 ms, as a moving sprite at the game's pace does.
SQUARE_PAGE = laid_out_page('square', '''  const context = canvas.getContext('2d', {alpha: false});
  const frame = new ImageData(1180, 840);
  frame.data.fill(128);
  context.putImageData(frame, 0, 0);
  let step = 0;
  setInterval(() => {
    const x = (step * 28) % 980, y = (Math.floor(step / 35) * 28) % 840;
    for (let i = 0; i < 28 * 28; i++) {
      const at = ((y + Math.floor(i / 28)) * 1180 + x + i % 28) * 4;
      frame.data[at] = (frame.data[at] + 85) & 255;
    }
    context.putImageData(frame, 0, 0, x, y, 28, 28);
    step++;
  }, 30);
  window.firstFrameMs = performance.now();
''')


# The floor of the same changes: a canvas of the game page's canvas's pixels
# (cw x ch) that puts every 30 ms the rectangles one present of the game page
# put (parts=, a JSON list of presents, each a list of [x, y, w, h] in the
# canvas's pixels), the presents in turn, each rectangle's pixels changed
# first so that every put is a change.
PARTS_PAGE = laid_out_page('parts', '''  const w = +q.get('cw'), h = +q.get('ch');
  canvas.width = w;
  canvas.height = h;
  const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
  const frame = new ImageData(w, h);
  frame.data.fill(128);
  context.putImageData(frame, 0, 0);
  fetch(q.get('parts')).then(answer => answer.json()).then(presents => {
    let step = 0;
    setInterval(() => {
      for (const [x, y, pw, ph] of presents[step % presents.length]) {
        for (let row = y; row < y + ph; row++) {
          for (let at = (row * w + x) * 4, end = at + pw * 4; at < end; at += 4) frame.data[at] = (frame.data[at] + 85) & 255;
        }
        context.putImageData(frame, 0, 0, x, y, pw, ph);
      }
      step++;
    }, 30);
    window.firstFrameMs = performance.now();
  });
''')

# Recording the game page shown in page: from RECORD_PARTS on, the
# rectangles that each present puts on the canvas; RECORDED_PARTS then gives
# them as a list of presents, each a list of [x, y, w, h]. A present that
# puts the whole canvas (a new layout) is left out.
RECORD_PARTS = '''(() => {
  const context = Module.mazeContext, put = context.putImageData;
  window.mazePartsSeen = {};
  context.putImageData = function (image, dx, dy, x, y, w, h) {
    put.apply(this, arguments);
    const present = Module.mazeFrames;
    (mazePartsSeen[present] = mazePartsSeen[present] || []).push([x, y, w, h]);
  };
})()'''
RECORDED_PARTS = '''Object.values(mazePartsSeen).filter(parts =>
  !parts.some(([x, y, w, h]) => w === Module.mazeContext.canvas.width && h === Module.mazeContext.canvas.height))'''


def parse_stat(text):
    """(parent pid, own CPU ticks, reaped children's CPU ticks) from the text
    of a /proc/PID/stat (the name in parentheses may hold spaces and ')')."""
    fields = text[text.rindex(')') + 2:].split()
    return int(fields[1]), int(fields[11]) + int(fields[12]), int(fields[13]) + int(fields[14])


def read_procs(proc='/proc'):
    """{pid: parse_stat(...)} of every process that is there while it is read."""
    procs = {}
    for name in os.listdir(proc):
        if not name.isdigit():
            continue
        try:
            with open(os.path.join(proc, name, 'stat')) as f:
                procs[int(name)] = parse_stat(f.read())
        except (OSError, ValueError, IndexError):
            continue
    return procs


def tree_of(procs, root):
    """root and its descendants in procs, as {pid: stat}."""
    children = {}
    for pid, stat in procs.items():
        children.setdefault(stat[0], []).append(pid)
    tree, todo = {}, [root] if root in procs else []
    while todo:
        pid = todo.pop()
        tree[pid] = procs[pid]
        todo.extend(children.get(pid, ()))
    return tree


def tree_ticks(tree):
    """The CPU ticks the processes of a tree have used so far: each one's own
    and those of its children that ended and were reaped, which the kernel
    adds to the parent at the reaping. A renderer that ends between two
    samples therefore still counts, in its parent (the browser's zygote)."""
    return sum(own + reaped for _, own, reaped in tree.values())


def sample_tree_ticks(root, read=read_procs, tries=20):
    """tree_ticks of root's tree at one moment. /proc is read one process at
    a time, so a child that ends (and is reaped) in the middle of a reading
    can be missed in both itself and its parent, or counted in both; the tree
    is read until two readings in a row agree on its processes and on every
    reaped figure, which no process can have ended between."""
    last = tree_of(read(), root)
    for _ in range(tries):
        tree = tree_of(read(), root)
        if tree.keys() == last.keys() and all(tree[p][2] == last[p][2] for p in tree):
            return tree_ticks(tree)
        last = tree
    raise RuntimeError('the processes of pid %d kept changing over %d readings of /proc' % (root, tries))


def cpu_percent(ticks0, ticks1, seconds, cores, clk_tck=CLK_TCK):
    """Per cent of a core that ticks1 - ticks0 clock ticks over seconds make.
    A figure that cannot be (none at all for a page that draws, less than
    none, or more than every core) means a process was missed or counted
    twice, and is an error rather than a row's figure."""
    used = (ticks1 - ticks0) / clk_tck
    if used <= 0 or used > cores * seconds + 2.0 / clk_tck:
        raise RuntimeError('the browser used %.2f s of CPU in %.2f s on %d cores: impossible, so a process of '
                           'its tree was missed or counted twice' % (used, seconds, cores))
    return 100 * used / seconds


def page_cpu(browser, page, url, expression):
    """Per cent of a core the browser used over CPU_S seconds with url shown,
    counted from WARM_S seconds after its first frame."""
    load_ms(page, url, expression)
    time.sleep(WARM_S)
    c0, t0 = sample_tree_ticks(browser.proc.pid), time.monotonic()
    time.sleep(CPU_S)
    c1, t1 = sample_tree_ticks(browser.proc.pid), time.monotonic()
    page.goto('about:blank')
    return cpu_percent(c0, c1, t1 - t0, os.cpu_count())


def scaled_cpu(browser, page, game_url, floor_base, floor_dir, log):
    """{view: (game %, square floor %, the canvas's CSS scale, same-parts
    floor %)}: the game page, the floor page of a moving square and the floor
    page of the game page's own puts (PARTS_PAGE, the puts recorded from the
    game page in that view and written into floor_dir) shown in each of
    SCALED_VIEWS, CPU_RUNS runs of each by turns, the fastest of each."""
    out = {}
    for view, metrics in SCALED_VIEWS.items():
        page.send('Emulation.setDeviceMetricsOverride', metrics)
        page.send('Emulation.setTouchEmulationEnabled', {'enabled': bool(metrics['mobile'])})
        load_ms(page, game_url, 'window.Module && Module.mazeFirstFrameMs')
        box = page.eval('(() => { const c = document.getElementById("canvas"); const r = c.getBoundingClientRect();'
                        ' return [c.style.width, c.style.height, r.left, r.top, c.className, r.width / 1180,'
                        ' c.width, c.height]; })()')
        layout = 'w=%s&h=%s&left=%d&top=%d&cls=%s' % tuple(box[:5])
        page.eval(RECORD_PARTS)
        time.sleep(PARTS_S)
        presents = page.eval(RECORDED_PARTS)
        if len(presents) < PARTS_S * 10:
            raise RuntimeError('%s view: only %d presents in %.0f s' % (view, len(presents), PARTS_S))
        with open(os.path.join(floor_dir, 'parts-%s.json' % view), 'w') as f:
            json.dump(presents, f)
        floors = {'square': '%ssquare.html?%s' % (floor_base, layout),
                  'parts': '%sparts.html?%s&cw=%d&ch=%d&parts=parts-%s.json' % (floor_base, layout, box[6], box[7],
                                                                                  view)}
        log('CPU of the page shown at %.2f (%s view, %.0f parts a present), %d runs of %.0f s of it and its floors '
            'by turns' % (box[5], view, sum(map(len, presents)) / len(presents), CPU_RUNS, CPU_S))
        game, floor = [], {name: [] for name in floors}
        for _ in range(CPU_RUNS):
            game.append(page_cpu(browser, page, game_url, 'window.Module && Module.mazeFirstFrameMs'))
            for name, url in floors.items():
                floor[name].append(page_cpu(browser, page, url, 'window.firstFrameMs'))
            log('  the page %.1f %%, the square %.1f %%, the same parts %.1f %%'
                % (game[-1], floor['square'][-1], floor['parts'][-1]))
        out[view] = (min(game), min(floor['square']), box[5], min(floor['parts']))
    page.send('Emulation.clearDeviceMetricsOverride')
    page.send('Emulation.setTouchEmulationEnabled', {'enabled': False})
    return out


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
        with open(os.path.join(floor_dir, 'square.html'), 'w') as f:
            f.write(SQUARE_PAGE)
        with open(os.path.join(floor_dir, 'parts.html'), 'w') as f:
            f.write(PARTS_PAGE)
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
            figures['scaled_cpu'] = scaled_cpu(browser, page, game_url, floor_url, floor_dir, log)
        finally:
            browser.close()
            game_server.shutdown()
            floor_server.shutdown()
    return figures
