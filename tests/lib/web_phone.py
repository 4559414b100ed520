# web_phone.py -- the page on a phone and offline: touch steering, the frame's fit, fullscreen, the offline copy
#
# Cases for web_e2e.py (CASES, each called with its context): headless
# Chromium emulating a phone of 390 x 844 CSS pixels at pixel ratio 3, upright
# and sideways, with touch, steered through Input.dispatchTouchEvent.
import json
import os
import shutil
import struct
import subprocess
import time
import urllib.request

from routes import CELL, KEYS, YELLOW, WIN_BOX, first_game, item_free_seed, route
from harness import FRAME_H, FRAME_W, wait_for
from web_e2e import REPO, SITE, count_colour, player_at, serve, won_then_next_game

DIRS_OF_KEYS = {key: step for step, key in KEYS.items()}

UPRIGHT, SIDEWAYS = (390, 844), (844, 390)

GEOMETRY_JS = '''(() => {
  const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
  const a = document.querySelector('aside');
  const turn = document.getElementById('turn');
  return {left: r.left, top: r.top, width: r.width, height: r.height, innerWidth, innerHeight,
          crisp: c.classList.contains('crisp'), turn: getComputedStyle(turn).display !== 'none',
          turnText: turn.textContent, asideFits: a.scrollHeight <= a.clientHeight + 1 &&
          a.getBoundingClientRect().bottom <= innerHeight + 0.5 && a.getBoundingClientRect().right <= innerWidth + 0.5,
          text: a.textContent};
})()'''


def phone_game(ctx, size, query):
    """A tab emulating a phone of size (CSS pixels) at the page with query,
    its first frame drawn; (page, geometry)."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.emulate_phone(*size)
    page.goto('%s/?%s' % (ctx.base, query))
    if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
        raise AssertionError('%dx%d: no frame within 20 s; page said %s' % (size[0], size[1], page.errors()))
    return page, page.eval(GEOMETRY_JS)


def cell_centre(geo, r, c):
    """The CSS position of cell (r, c)'s centre on the shown frame."""
    cell = geo['width'] * CELL / FRAME_W
    return geo['left'] + (c + 0.5) * cell, geo['top'] + (r + 0.5) * cell


def finger_path(geo, start, keys, per_cell=3):
    """Points that draw the keys' walk from cell start, per_cell moves a cell."""
    cell = geo['width'] * CELL / FRAME_W
    x, y = cell_centre(geo, *start)
    path = [(x, y)]
    for key in keys:
        dr, dc = DIRS_OF_KEYS[key]
        for _ in range(per_cell):
            x, y = x + dc * cell / per_cell, y + dr * cell / per_cell
            path.append((round(x, 2), round(y, 2)))
    return path


def shot_path(ctx, name):
    base = os.path.splitext(ctx.screenshot)[0] if ctx.screenshot else os.path.join(ctx.work, 'page')
    return '%s-%s.png' % (base, name)


def case_phone_fit(ctx):
    """On a phone the frame is as large as the screen allows: the whole width
    upright (with the hint to turn the phone, in English and Chinese), the
    largest size that fits sideways; smooth, not pixelated; the text beside
    or below it fits the screen. Screenshots of both."""
    shots = []
    for size in (UPRIGHT, SIDEWAYS):
        page, geo = phone_game(ctx, size, 'seed=1')
        largest = min(geo['innerWidth'] / FRAME_W, geo['innerHeight'] / FRAME_H)
        what = '%dx%d' % size
        if abs(geo['width'] - FRAME_W * largest) > 0.5 or abs(geo['height'] - FRAME_H * largest) > 0.5:
            raise AssertionError('%s: the frame is shown %gx%g, the largest that fits is %gx%g'
                                 % (what, geo['width'], geo['height'], FRAME_W * largest, FRAME_H * largest))
        if geo['left'] < -0.5 or geo['top'] < -0.5 or geo['left'] + geo['width'] > geo['innerWidth'] + 0.5 \
                or geo['top'] + geo['height'] > geo['innerHeight'] + 0.5:
            raise AssertionError('%s: the frame leaves the screen: %s' % (what, geo))
        if geo['crisp']:
            raise AssertionError('%s: a frame scaled down is drawn pixelated' % what)
        if not geo['asideFits']:
            raise AssertionError('%s: the text does not fit the screen' % what)
        for words in ('swipe', '滑动', 'relaxed', '60 ms', 'easier', '越容易'):
            if words not in geo['text']:
                raise AssertionError('%s: the page does not say %r' % (what, words))
        upright = size == UPRIGHT
        if geo['turn'] != upright or (upright and ('Turn the phone' not in geo['turnText']
                                                    or '横过来' not in geo['turnText'])):
            raise AssertionError('%s: the hint to turn the phone is %s' % (what, 'hidden' if upright else 'shown'))
        shot = shot_path(ctx, 'phone-%s' % what)
        page.screenshot(shot)
        shots.append(os.path.basename(shot))
        if upright:  # turned while it plays, the page fits the frame again
            page.emulate_phone(*SIDEWAYS)
            if not page.wait_for("document.getElementById('canvas').getBoundingClientRect().height"
                                 " === innerHeight && innerHeight === %d" % SIDEWAYS[1], 5):
                raise AssertionError('turned sideways, the frame is %s' % page.eval(GEOMETRY_JS))
        page.send('Page.close')
    return 'the whole width upright, the whole height sideways, also once turned (%s)' % ', '.join(shots)


def case_pace(ctx):
    """The pace links keep the page's seed, mark the pace in force, and one
    tapped loads the page again at its pace, which the game is given."""
    page, _ = phone_game(ctx, UPRIGHT, 'seed=5&tick-ms=60')
    links = page.eval("[...document.querySelectorAll('#pace a')].map(a => [a.textContent.trim(), a.href,"
                      " a.getAttribute('aria-current')])")
    want = [('60', 'true'), ('30', None), ('10', None)]
    for (text, href, current), (ms, mark) in zip(links, want):
        if ms + ' ms' not in text or not href.endswith('?seed=5&tick-ms=' + ms) or current != mark:
            raise AssertionError('the pace links are %s' % links)
    box = page.eval("(() => { const r = document.querySelectorAll('#pace a')[2].getClientRects()[0];"
                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    page.touch('touchStart', [(0, box[0], box[1])])
    page.touch('touchEnd', [])
    if not page.wait_for("location.search === '?seed=5&tick-ms=10' && window.Module && Module.mazeFrames > 0", 20):
        raise AssertionError('tapping fast led to %s' % page.eval('location.href'))
    args = page.eval('Module.arguments')
    if args != ['--seed', '5', '--tick-ms', '10']:
        raise AssertionError('the game was given %s' % args)
    page.send('Page.close')
    return '60, 30 and 10 ms, the seed kept; a tap on fast gives the game --tick-ms 10'


def case_swipe_route(ctx):
    """The item-free route drawn with one finger that never lifts, turning at
    each corner, wins: one key per cell of the frame as shown."""
    seed, keys = item_free_seed()
    page, geo = phone_game(ctx, SIDEWAYS, 'seed=%d' % seed)
    baseline = count_colour(page, YELLOW, WIN_BOX)
    page.swipe(finger_path(geo, (0, 0), keys), pause=0.012)
    won_then_next_game(page, baseline, 'seed %d, a route of %d cells swiped' % (seed, len(keys)))
    page.send('Page.close')
    return 'seed %d won with one swipe of %d cells' % (seed, len(keys))


def corridor_seed():
    """(seed, keys): the seed among the first 40 whose item-free route opens
    with the longest straight run; keys is that run."""
    best = (0, '')
    for seed in range(1, 41):
        keys = route(first_game(seed)) or ''
        run = len(keys) - len(keys.lstrip(keys[:1])) if keys else 0
        if run > len(best[1]):
            best = (seed, keys[:run])
    return best


def case_swipe_corridor(ctx):
    """A finger held down and drawn along a straight corridor walks it cell by
    cell, and no further than it was drawn; a tap, a finger held still and a
    pinch move nothing."""
    seed, run = corridor_seed()
    if len(run) < 4:
        raise AssertionError('no route opens with a corridor of 4 cells (longest %d)' % len(run))
    # The slowest pace: the robot, out 5 s after the first move, stays far behind.
    page, geo = phone_game(ctx, UPRIGHT, 'seed=%d&tick-ms=100' % seed)
    dr, dc = DIRS_OF_KEYS[run[0]]
    x, y = cell_centre(geo, 0, 0)
    cell = geo['width'] * CELL / FRAME_W

    def still(why):
        time.sleep(1.0)
        if not player_at(page, 0, 0) or player_at(page, dr, dc):
            raise AssertionError('%s moved the player' % why)

    page.touch('touchStart', [(0, x, y)])
    page.touch('touchEnd', [])
    still('a tap')
    page.touch('touchStart', [(0, x, y)])
    for _ in range(10):
        page.touch('touchMove', [(0, x + 0.3, y - 0.3)])  # a finger's tremble
        time.sleep(0.05)
    page.touch('touchEnd', [])
    still('a finger held still')
    page.touch('touchStart', [(0, x, y), (1, x + 2 * cell, y + 2 * cell)])
    for i in range(1, 8):
        page.touch('touchMove', [(0, x - i * cell * dc, y - i * cell * dr), (1, x + (2 + i) * cell, y + (2 + i) * cell)])
    page.touch('touchEnd', [])
    still('a pinch')

    page.touch('touchStart', [(0, x, y)])
    for k in range(1, len(run) + 1):
        for part in range(1, 5):
            t = k - 1 + part / 4
            page.touch('touchMove', [(0, x + dc * cell * t, y + dr * cell * t)])
            time.sleep(0.02)
        if not wait_for(lambda: player_at(page, dr * k, dc * k), 5):
            raise AssertionError('seed %d: the finger is %d cells on and the player not on cell %d' % (seed, k, k))
    time.sleep(0.5)
    page.touch('touchEnd', [])
    time.sleep(0.5)
    end = len(run)
    if not player_at(page, dr * end, dc * end):
        raise AssertionError('seed %d: the player went on past the %d cells drawn' % (seed, end))
    page.send('Page.close')
    return 'seed %d: %d cells, one a cell; tap, still finger and pinch nothing' % (seed, len(run))


def case_edge_swipe(ctx):
    """A sideways swipe from either edge of the screen neither goes back nor
    forward: the address and the history stay as they were, the game runs on."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    for size in (UPRIGHT, SIDEWAYS):
        page.emulate_phone(*size)
        page.goto('%s/?seed=2' % ctx.base)
        page.wait_for('window.Module && Module.mazeFrames > 0', 20)
        page.goto('%s/?seed=3' % ctx.base)  # somewhere to go back to
        if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
            raise AssertionError('no frame: %s' % page.errors())
        before = page.eval('[location.href, history.length]')
        w, h = size
        for x0, x1 in ((0, w * 0.8), (w - 1, w * 0.2)):
            path = [(x0 + (x1 - x0) * i / 12, h * 0.5) for i in range(13)]
            page.swipe(path, pause=0.01)
            time.sleep(1.0)
            after = page.eval('[location.href, history.length, Module.mazeFrames]')
            if after[:2] != before:
                raise AssertionError('%dx%d: a swipe from x=%d took the page from %s to %s'
                                     % (w, h, x0, before, after[:2]))
    page.send('Page.close')
    return 'both edges, upright and sideways: the address and history unchanged'


FULLSCREEN_JS = '''(() => {
  const c = document.getElementById('canvas').getBoundingClientRect();
  return [document.fullscreenElement && document.fullscreenElement.id, c.width, c.height, innerWidth, innerHeight,
          screen.width, screen.height];
})()'''


# A browser that has no fullscreen for pages (Safari on an iPhone).
NO_FULLSCREEN_JS = "Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});"


def case_fullscreen(ctx):
    """The fullscreen button (a real click or tap) puts the play area in
    fullscreen, where the frame fills the screen's height or width; leaving
    fullscreen brings the page back. A browser without fullscreen for pages
    shows no button."""
    done = []
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.send('Page.addScriptToEvaluateOnNewDocument', {'source': NO_FULLSCREEN_JS})
    page.goto('%s/?seed=1' % ctx.base)
    if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
        raise AssertionError('no frame')
    if not page.eval("document.getElementById('fullscreen').hidden"):
        raise AssertionError('a browser without fullscreen for pages shows the button')
    page.send('Page.close')
    for name, size in (('desktop', None), ('phone', SIDEWAYS)):
        page = ctx.browser.page()
        ctx.pages.append(page)
        if size:
            page.emulate_phone(*size)
        page.goto('%s/?seed=1' % ctx.base)
        if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
            raise AssertionError('%s: no frame' % name)
        box = page.eval("(() => { const b = document.getElementById('fullscreen');"
                        " if (b.hidden) return null; const r = b.getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        if not box:
            raise AssertionError('%s: no fullscreen button' % name)
        if size:
            page.touch('touchStart', [(0, box[0], box[1])])
            page.touch('touchEnd', [])
        else:
            for kind in ('mousePressed', 'mouseReleased'):
                page.send('Input.dispatchMouseEvent', {'type': kind, 'x': box[0], 'y': box[1], 'button': 'left',
                                                       'clickCount': 1})
        if not page.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'play'", 10):
            raise AssertionError('%s: the button did not make the play area fullscreen' % name)
        time.sleep(0.5)  # the resize after the change
        got = page.eval(FULLSCREEN_JS)
        _, cw, ch, iw, ih, sw, sh = got
        fills = (abs(cw - sw) < 0.6 and ch <= sh + 0.6) or (abs(ch - sh) < 0.6 and cw <= sw + 0.6)
        if abs(cw / ch - FRAME_W / FRAME_H) > 0.01 or not fills or (iw, ih) != (sw, sh):
            raise AssertionError('%s: in fullscreen the frame is %gx%g in a view of %gx%g on a screen of %gx%g'
                                 % (name, cw, ch, iw, ih, sw, sh))
        page.screenshot(shot_path(ctx, 'fullscreen-%s' % name))
        page.eval('document.exitFullscreen()')
        if not page.wait_for('!document.fullscreenElement', 10):
            raise AssertionError('%s: fullscreen did not end' % name)
        done.append('%s %gx%g on %gx%g' % (name, cw, ch, sw, sh))
        page.send('Page.close')
    return ', '.join(done) + '; no button without the API'



def rebuild(site, web):
    """The site's version written again (cmake/web-site.cmake), as a build does."""
    subprocess.run(['cmake', '-DSITE=' + site, '-DWEB=' + web, '-P', os.path.join(REPO, 'cmake', 'web-site.cmake')],
                   check=True, capture_output=True, timeout=60)


class Server:
    """serve() on a fixed port that can be stopped and started again (the
    offline copy belongs to the address)."""

    def __init__(self, directory):
        self.directory = directory
        self.http = serve(directory)
        self.port = self.http.server_port

    def stop(self):
        self.http.shutdown()
        self.http.server_close()

    def start(self):
        self.http = serve(self.directory, self.port)


def site_copy(ctx, name):
    """A copy of the site served on an address of its own, and a tab for it:
    (folder, Server, address, page)."""
    site = os.path.join(ctx.work, name)
    shutil.copytree(SITE, site)
    server = Server(site)
    base = 'http://127.0.0.1:%d' % server.port
    ctx.bases.append(base)
    page = ctx.browser.page()
    ctx.pages.append(page)
    return site, server, base, page


OFFLINE_JS = '''(async () => {
  const r = await navigator.serviceWorker.ready;
  return [!!r.active && r.active.state, await caches.keys(),
          document.querySelector('meta[name="mazechase-build"]').content];
})()'''


def case_offline(ctx):
    """Loaded once, the page reloads and plays with the network off (and its
    server stopped); after a rebuild with a changed file and one load online
    it runs the new build, also offline, and the old copy is gone."""
    site, server, base, page = site_copy(ctx, 'offline-site')
    try:
        def load(url, what):
            page.goto(url)
            if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
                raise AssertionError('%s: no frame; page said %s' % (what, page.errors()))

        def plays(what):
            walls = int(first_game(1)['walls'][0], 16)
            dr, dc = (0, 1) if not walls & 2 else (1, 0)
            page.type_char('d' if (dr, dc) == (0, 1) else 's')
            if not wait_for(lambda: player_at(page, dr, dc), 10):
                raise AssertionError('%s: the game does not play' % what)

        load(base + '/?seed=1', 'the first load')
        first = page.wait_for(OFFLINE_JS + ".then(v => v[0] === 'activated' && v)", 20)
        if not first:
            raise AssertionError('the offline copy was not made: %s' % page.eval(OFFLINE_JS))
        old_build = first[2]
        page.set_offline(True)
        server.stop()
        load(base + '/?seed=1', 'offline')
        plays('offline')
        page.goto(base + '/font-licenses/ARPHICPL.TXT')  # a link of the page, offline too
        if not page.wait_for("document.body && document.body.innerText.includes('ARPHIC PUBLIC LICENSE')", 10):
            raise AssertionError('offline the licence link shows %r' % page.eval('document.body.innerText')[:80])

        # A rebuild: the game's script changes (a line at its end), the site's
        # version with it.
        with open(os.path.join(site, 'mazechase.js'), 'a') as f:
            f.write('\nModule.mazeRebuilt = 1;\n')
        rebuild(site, os.path.join(REPO, 'web'))
        server.start()
        page.set_offline(False)
        load(base + '/?seed=1', 'the load after the rebuild')
        if not page.eval('Module.mazeRebuilt'):
            raise AssertionError('the load after the rebuild ran the old build')
        new = page.wait_for(OFFLINE_JS + ".then(v => v[0] === 'activated' && v[1].length === 1"
                            " && v[1][0] === 'mazechase-' + v[2] && v)", 20)
        if not new or new[2] == old_build:
            raise AssertionError('the copy of the new build did not replace the old: %s' % page.eval(OFFLINE_JS))
        page.set_offline(True)
        server.stop()
        load(base + '/?seed=1', 'offline after the rebuild')
        if not page.eval('Module.mazeRebuilt'):
            raise AssertionError('offline after the rebuild the old build ran')
        plays('offline after the rebuild')
        server.start()
        page.set_offline(False)
        page.send('Page.close')
    finally:
        server.stop()
    return 'reloads and plays offline; build %s replaced %s' % (new[2], old_build)


# How the page's worker ends up: 'activated', or 'redundant' when its
# install failed; with the caches there are then.
WORKER_END_JS = """(async () => {
  const r = await navigator.serviceWorker.register('sw.js');
  const w = r.installing || r.waiting || r.active;
  const end = w.state === 'activated' || w.state === 'redundant' ? w.state : await new Promise((done) =>
      w.addEventListener('statechange', () => {
        if (w.state === 'activated' || w.state === 'redundant') done(w.state);
      }));
  return [end, await caches.keys()];
})()"""


def case_offline_whole_builds(ctx):
    """A site whose file is not the one its sw.js names (a build copied over
    another half way) plays online but keeps no offline copy."""
    site, server, base, page = site_copy(ctx, 'mixed-site')
    with open(os.path.join(site, 'mazechase.js'), 'a') as f:
        f.write('\n// a newer build\n')
    try:
        page.goto(base + '/?seed=1')
        if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
            raise AssertionError('no frame: %s' % page.errors())
        end = page.eval(WORKER_END_JS, timeout=30)
        if end != ['redundant', []]:
            raise AssertionError('the worker ended %s with the caches %s' % tuple(end))
        page.send('Page.close')
    finally:
        server.stop()
    return 'the page plays; its worker kept nothing'


def case_served_types(ctx):
    """The server of make serve-web gives each file the type browsers check;
    the manifest's icons are PNG files of the sizes it names."""
    want = {'/': 'text/html', '/mazechase.wasm': 'application/wasm', '/mazechase.js': 'text/javascript',
            '/sw.js': 'text/javascript', '/mazechase.webmanifest': 'application/manifest+json',
            '/icons/mazechase-192.png': 'image/png'}
    for path, kind in want.items():
        with urllib.request.urlopen(ctx.base + path, timeout=10) as r:
            got = r.headers.get('Content-Type', '')
            if not got.startswith(kind):
                raise AssertionError('%s is served as %r, not %s' % (path, got, kind))
    with urllib.request.urlopen(ctx.base + '/mazechase.webmanifest', timeout=10) as r:
        manifest = json.load(r)
    sizes = []
    for icon in manifest['icons']:
        with urllib.request.urlopen(ctx.base + '/' + icon['src'], timeout=10) as r:
            head = r.read()
        w, h = struct.unpack('>II', head[16:24])
        if head[:8] != b'\x89PNG\r\n\x1a\n' or icon['sizes'] != '%dx%d' % (w, h):
            raise AssertionError('%s is not a %s PNG' % (icon['src'], icon['sizes']))
        sizes.append(w)
    if 192 not in sizes or 512 not in sizes or manifest.get('orientation') != 'landscape':
        raise AssertionError('the manifest lacks the 192 or 512 icon or the landscape orientation')
    return '%d files, each with its type; icons of %s pixels' % (len(want), ', '.join(map(str, sizes)))


CASES = (case_served_types, case_phone_fit, case_pace, case_swipe_corridor, case_swipe_route, case_edge_swipe,
         case_fullscreen, case_offline, case_offline_whole_builds)
