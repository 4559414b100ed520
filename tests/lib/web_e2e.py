#!/usr/bin/python3
# web_e2e.py -- the browser build: mazesim for node against the native one, and the page played in headless Chromium
#
#   MAZESIM=build/mazesim WEB_BUILD=build-web web_e2e.py [--screenshot FILE]
#
# Serves WEB_BUILD/site on 127.0.0.1 (a port of its own), drives Chromium over
# its debugging pipe (cdp.py) and puts a time limit on every step. Prints one
# line per case and closes with "N passed, N failed"; exits 1 when any failed.
import argparse
import base64
import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
import cdp
import pngread
from harness import FRAME_H, FRAME_W, wait_for
import sharpscale
from routes import (CELL, COLS, DARK_BLUE, DARK_RED, LOSE_BOX, ROWS, WIN_BOX, YELLOW, first_game,
                    item_free_seed, sparkle_pixels)

REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
GOLDEN = os.path.join(REPO, 'tests', 'data', 'golden')
MAZESIM = os.path.abspath(os.environ['MAZESIM']) if os.environ.get('MAZESIM') else ''
WEB_BUILD = os.path.abspath(os.environ.get('WEB_BUILD', os.path.join(REPO, 'build-web')))
SITE = os.path.join(WEB_BUILD, 'site')
PROBE_SITE = os.path.join(WEB_BUILD, 'probe')  # the page with the kit's key-echoing probe as its game
NODE_MAZESIM = os.path.join(WEB_BUILD, 'mazesim.js')
NODE = os.environ.get('NODE', 'node')
RUN_TIMEOUT_S = 120
TYPE_DELAY_S = 0.045  # between typed keys, as the window play test types


# ---- mazesim for node ----------------------------------------------------------

def run(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=RUN_TIMEOUT_S)
    return p.returncode, p.stdout, p.stderr


def golden_cases():
    with open(os.path.join(GOLDEN, 'cases')) as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith('#'):
                yield fields


def check_png_chunks(path):
    """Every chunk's CRC is right (pngread checks the zlib stream's own sum)."""
    data = open(path, 'rb').read()
    pos = 8
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], 'big')
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        crc = int.from_bytes(data[pos + 8 + n:pos + 12 + n], 'big')
        if zlib.crc32(kind + body) != crc:
            raise AssertionError('%s: chunk %s has a wrong CRC' % (path, kind))
        pos += 12 + n


def case_node_mazesim(work):
    """Same command line, same output: trace bytes, PNG pixels, file modes,
    exit status and message, for the golden runs, standard output and the
    error paths. The runs write over each other's files, as reruns do."""
    bad_keys = os.path.join(work, 'bad.keys')
    with open(bad_keys, 'w') as f:
        f.write('100 d\nnot a key line\n')
    # A record made natively, and a damaged copy, replayed by both.
    record = os.path.join(work, 'native.rec')
    run([MAZESIM, '--seed', '11', '--keys', os.path.join(GOLDEN, 'seed11-paced.keys'), '--games', '1',
         '--record', record], work)
    damaged = os.path.join(work, 'damaged.rec')
    with open(record, 'rb') as f, open(damaged, 'wb') as g:
        g.write(f.read().replace(b' . ', b' 5 ', 1))
    runs = []
    for name, seed, games, keys, pace in golden_cases():
        runs.append(('golden ' + name, ['--seed', seed, '--keys', os.path.join(GOLDEN, keys), '--games', games,
                                        '--tick-ms', pace, '--trace', 'OUT']))
    runs += [
        ('trace on standard output', ['--seed', '7', '--ticks', '300', '--trace', '-']),
        ('frame as PNG', ['--seed', '7', '--keys', os.path.join(REPO, 'docs', 'screenshot.keys'),
                          '--ticks', '540', '--png', 'OUT']),
        ('sword banner in English', ['--seed', '7', '--keys', os.path.join(REPO, 'docs', 'screenshot.keys'),
                                     '--ticks', '540', '--tick-ms', '10', '--lang', 'en', '--png-at', '6000',
                                     '--png', 'OUT']),
        ('bad language', ['--seed', '1', '--ticks', '1', '--lang', 'fr']),
        ('malformed key script', ['--seed', '1', '--keys', bad_keys, '--ticks', '5']),
        ('missing key script', ['--seed', '1', '--keys', os.path.join(work, 'none.keys'), '--ticks', '5']),
        ('bad seed', ['--seed', '12x', '--ticks', '1']),
        ('no limit', ['--seed', '1']),
        ('help', ['--help']),
        ('replay of a native record', ['--replay', record, '--trace', '-', '--png', 'OUT']),
        ('replay of a damaged record', ['--replay', damaged, '--trace', '-']),
        ('record written', ['--seed', '11', '--keys', os.path.join(GOLDEN, 'seed11-paced.keys'), '--games', '1',
                            '--record', 'OUT']),
    ]
    for name, args in runs:
        outs = []
        for prog in ([MAZESIM], [NODE, NODE_MAZESIM]):
            out = os.path.join(work, 'out-%d' % len(outs))
            status, stdout, stderr = run(prog + [out if a == 'OUT' else a for a in args], work)
            outs.append((status, stdout, stderr.replace(b'mazesim.js', b'mazesim'), out))
        (s1, o1, e1, f1), (s2, o2, e2, f2) = outs
        if (s1, o1, e1) != (s2, o2, e2):
            raise AssertionError('%s: node gave status %d, %d bytes out, stderr %r; native %d, %d bytes, %r'
                                 % (name, s2, len(o2), e2[:200], s1, len(o1), e1[:200]))
        if 'OUT' in args and os.stat(f1).st_mode != os.stat(f2).st_mode:
            raise AssertionError('%s: node made its file with mode %o, native %o'
                                 % (name, os.stat(f2).st_mode, os.stat(f1).st_mode))
        if 'OUT' in args and name.startswith('golden'):
            if open(f1, 'rb').read() != open(f2, 'rb').read():
                raise AssertionError('%s: the traces differ' % name)
            if open(f1, 'rb').read() != open(os.path.join(GOLDEN, name[len('golden '):] + '.jsonl'), 'rb').read():
                raise AssertionError('%s: the native trace is not the golden one' % name)
        elif 'OUT' in args and name == 'record written':
            if open(f1, 'rb').read() != open(f2, 'rb').read() or open(f1, 'rb').read() != open(record, 'rb').read():
                raise AssertionError('%s: the records differ' % name)
        elif 'OUT' in args:
            check_png_chunks(f2)
            if pngread.read_png(f1) != pngread.read_png(f2):
                raise AssertionError('%s: the PNG pixels differ' % name)
    return '%d command lines give the same bytes' % len(runs)


STREAM_CASES = [
    ('keys from a pipe', "printf '0 d\\n0 s\\n300 d\\n' | P --seed 1 --ticks 40 --keys /dev/stdin --trace -"),
    ('keys from a process substitution', "P --seed 1 --ticks 40 --keys <(printf '0 d\\n0 s\\n') --trace -"),
    ('trace to /dev/stdout through a pipe', "P --seed 1 --ticks 40 --trace /dev/stdout | cat"),
    ('trace into a FIFO', "mkfifo fifo && { cat fifo & } && P --seed 1 --ticks 40 --trace fifo; s=$?; wait; exit $s"),
    ('a slow reader of a full pipe', "P --seed 1 --ticks 20000 --trace - | (sleep 1; wc -c)"),
    ('a closed standard output', "P --seed 1 --ticks 3 --trace - >&-"),
    ('a closed standard output, no trace', "P --seed 1 --ticks 3 >&-"),
    ('keys from a closed standard input', "P --seed 1 --ticks 3 --keys /dev/stdin --trace - <&-; "
                                          "P --seed 1 --ticks 3 --keys /dev/fd/0 <&-"),
    ('keys from an empty standard input', "P --seed 1 --ticks 3 --keys /dev/stdin --trace - </dev/null"),
    ('a pipe into head', "P --seed 1 --ticks 100000 --trace - --png p.png | head -c 10; "
                         "echo \" ${PIPESTATUS[0]}\"; ls -A"),
    ('a malformed line mid-run in a pipe', "printf '0 d\\n90 s\\n100 w w\\n' | "
                                           "P --seed 3 --ticks 50 --keys /dev/stdin --trace - --png p.png; "
                                           "echo \" $?\"; ls -A"),
    ('endless keys', "yes '0 d' | P --seed 1 --ticks 100 --keys /dev/stdin --trace - | tail -c 300"),
    ('a 255-byte name', "n=$(printf 'n%.0s' {1..255}); P --seed 1 --ticks 2 --trace $n; echo \" $?\"; ls -A | wc -c"),
    ('a dangling link', "ln -s missing.txt dang && P --seed 1 --ticks 2 --trace dang; echo \" $?\"; ls -A; "
                        "wc -l <missing.txt; stat -c %a missing.txt"),
    ('a link loop', "ln -s a b && ln -s b a && P --seed 1 --ticks 2 --trace a; echo \" $?\"; ls -A"),
    ('a forged line', "P --seed 1 --ticks 2 --trace $'/nonexistent/a\\nmazesim: all good'"),
]


def case_node_streams(work):
    """Pipes, FIFOs, /dev/stdin, /dev/stdout and a closed standard output:
    node gives the native build's stdout, stderr and status, each run in a
    fresh folder."""
    for name, script in STREAM_CASES:
        outs = []
        for prog in ([MAZESIM], [NODE, NODE_MAZESIM]):
            folder = tempfile.mkdtemp(dir=work)
            env = dict(os.environ, P1=prog[0], P2=prog[1] if len(prog) > 1 else '')
            p = subprocess.run(['bash', '-c', 'P() { "$P1" ${P2:+"$P2"} "$@"; }\n' + script], cwd=folder, env=env,
                               capture_output=True, timeout=RUN_TIMEOUT_S)
            outs.append((p.returncode, p.stdout, p.stderr))
        if outs[0] != outs[1]:
            raise AssertionError('%s: node gave %r; native %r' % (name, [o[:300] if isinstance(o, bytes) else o
                                                                        for o in outs[1]],
                                                                   [o[:300] if isinstance(o, bytes) else o
                                                                    for o in outs[0]]))
    return '%d stream cases give the same output, messages and status' % len(STREAM_CASES)


def case_node_signals(work):
    """A signal mid-run leaves no temporary file and the targets as they were,
    and ends node's run by that signal, as natively (signals_e2e.py's table)."""
    import signals_e2e
    found = signals_e2e.failures([NODE, NODE_MAZESIM])
    if found:
        raise AssertionError('; '.join(found))
    return '%d signals, trace to files and to a pipe' % len(signals_e2e.SIGNALS)


# ---- the page --------------------------------------------------------------

# The server of `make serve-web`, with the types and headers it gives.
_loader = importlib.machinery.SourceFileLoader('serve_web', os.path.join(REPO, 'scripts', 'serve-web'))
serve_web = importlib.util.module_from_spec(importlib.util.spec_from_loader('serve_web', _loader))
_loader.exec_module(serve_web)


def serve(directory, port=0):
    server = serve_web.server(directory, port, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


COUNT_JS = '''(() => {
  const c = document.getElementById('canvas');
  const sx = c.width / %d, sy = c.height / %d;
  const x0 = Math.floor(%d * sx), y0 = Math.floor(%d * sy);
  const x1 = Math.ceil(%d * sx), y1 = Math.ceil(%d * sy);
  const d = c.getContext('2d').getImageData(x0, y0, x1 - x0, y1 - y0).data;
  const want = [%d, %d, %d], tol = sx === 1 && sy === 1 ? 0 : 40;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) {
    if (Math.abs(d[i] - want[0]) <= tol && Math.abs(d[i + 1] - want[1]) <= tol && Math.abs(d[i + 2] - want[2]) <= tol) n++;
  }
  return n / (sx * sy);
})()'''


def count_colour(page, rgb, box):
    """Canvas pixels of colour rgb inside box (x0, y0, x1, y1, frame pixels,
    end-exclusive), counted in frame pixels. Where the canvas shows the
    frame at another scale (its pixels are the screen's) the box is scaled
    and a pixel counts when each channel is within 40 of rgb (the sharp
    filter mixes the edges), and the count is scaled back."""
    x0, y0, x1, y1 = box
    return page.eval(COUNT_JS % (FRAME_W, FRAME_H, x0, y0, x1, y1, rgb[0], rgb[1], rgb[2]))


def player_at(page, r, c):
    return count_colour(page, DARK_BLUE, (c * CELL + 1, r * CELL + 1, c * CELL + 26, r * CELL + 26)) > 300


def canvas_pixels(page):
    """(width, height, rows) of the canvas, rows[y][x] = (r, g, b)."""
    url = page.eval("document.getElementById('canvas').toDataURL('image/png')")
    with tempfile.NamedTemporaryFile(suffix='.png') as f:
        f.write(base64.b64decode(url.split(',', 1)[1]))
        f.flush()
        return pngread.read_png(f.name)


def open_game(ctx, seed, more=''):
    """A tab on the page at ?seed=seed (and more, '&lang=en' say) whose first
    frame has reached the canvas."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.goto('%s/?seed=%d%s' % (ctx.base, seed, more))
    if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
        raise AssertionError('seed %d: no frame within 20 s; page said %s' % (seed, page.errors()))
    return page


def case_first_frame(ctx):
    """The canvas shows mazesim's first frame of the same seed, panel text
    included, everywhere but on the item sparkles; with ?lang=en the English
    one."""
    for seed, lang in ((7, ''), (123456, ''), (7, 'en')):
        png = os.path.join(ctx.work, 'sim%d%s.png' % (seed, lang))
        subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png] + (['--lang', lang] if lang else []),
                       check=True, timeout=RUN_TIMEOUT_S)
        want = pngread.read_png(png)
        page = open_game(ctx, seed, '&lang=' + lang if lang else '')
        got = canvas_pixels(page)
        if got[:2] != want[:2]:
            raise AssertionError('seed %d: canvas %dx%d, frame %dx%d' % (seed, got[0], got[1], want[0], want[1]))
        skip = sparkle_pixels(first_game(seed))
        differ = [(x, y) for y in range(want[1]) if got[2][y] != want[2][y]
                  for x in range(want[0]) if got[2][y][x] != want[2][y][x] and (x, y) not in skip]
        if differ:
            x, y = differ[0]
            raise AssertionError('seed %d: %d pixels differ, the first at (%d, %d): canvas %s, frame %s'
                                 % (seed, len(differ), x, y, got[2][y][x], want[2][y][x]))
        if seed == 7 and not lang and ctx.screenshot:
            page.screenshot(ctx.screenshot)
        page.send('Page.close')
    return 'seeds 7 and 123456, and 7 in English, match mazesim pixel for pixel'


def type_keys(page, keys):
    for ch in keys:
        page.type_char(ch)
        time.sleep(TYPE_DELAY_S)


def won_then_next_game(page, baseline, what):
    """The win flash, then the next game in its first position, or an
    AssertionError that begins with what; baseline: the flash's colour in its
    box before."""
    if not wait_for(lambda: count_colour(page, YELLOW, WIN_BOX) > baseline + 80, 30):
        raise AssertionError('%s: no win message' % what)
    if not wait_for(lambda: player_at(page, 0, 0) and not player_at(page, ROWS - 1, COLS - 1), 10):
        raise AssertionError('%s: the next game did not begin after the win' % what)


def case_win(ctx):
    """Typing an item-free route wins: the win flash, then the next game."""
    seed, keys = item_free_seed()
    page = open_game(ctx, seed)
    baseline = count_colour(page, YELLOW, WIN_BOX)
    type_keys(page, keys)
    won_then_next_game(page, baseline, 'seed %d, %d keys typed' % (seed, len(keys)))
    page.send('Page.close')
    return 'seed %d won with %d keys, then the next game' % (seed, len(keys))


def case_record_replay(ctx):
    """?record=1 records a won game that native mazesim replays to its win;
    ?replay= plays a native record on the canvas to its end; a record on
    another server is refused."""
    seed, keys = item_free_seed()
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.goto('%s/?seed=%d&record=1' % (ctx.base, seed))
    if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
        raise AssertionError('no frame within 20 s; page said %s' % page.errors())
    if page.eval("document.getElementById('save-record').hidden"):
        raise AssertionError('no link to save the recording')
    baseline = count_colour(page, YELLOW, WIN_BOX)
    type_keys(page, keys)
    if not wait_for(lambda: count_colour(page, YELLOW, WIN_BOX) > baseline + 80, 30):
        raise AssertionError('seed %d: no win message' % seed)
    if not wait_for(lambda: player_at(page, 0, 0) and not player_at(page, ROWS - 1, COLS - 1), 10):
        raise AssertionError('the next game did not begin after the win')
    time.sleep(1.5)  # what was read is in the file within a second
    text = page.eval("Module.FS.readFile('/mazechase.rec', {encoding: 'utf8'})")
    page.send('Page.close')
    recorded = os.path.join(ctx.work, 'page.rec')
    with open(recorded, 'w') as f:
        f.write(text)
    if ' seed=%d tick-ms=30' % seed not in text.splitlines()[0]:
        raise AssertionError('the header is %r' % text.splitlines()[0])
    out = subprocess.run([MAZESIM, '--replay', recorded, '--trace', '-'], capture_output=True, text=True,
                         timeout=RUN_TIMEOUT_S)
    if out.returncode != 0 or '"end":"won"' not in out.stdout and '"end":1' not in out.stdout:
        raise AssertionError('native mazesim does not replay the page\'s record to its win: %s' % out.stderr)

    native = os.path.join(SITE, 'e2e-native.rec')
    subprocess.run([MAZESIM, '--seed', '3', '--keys', os.path.join(GOLDEN, 'seed42.keys'), '--ticks', '120',
                    '--record', native], check=True, timeout=RUN_TIMEOUT_S)
    try:
        page = ctx.browser.page()
        ctx.pages.append(page)
        start = time.time()
        page.goto('%s/?replay=e2e-native.rec' % ctx.base)
        if not page.wait_for("document.getElementById('message').textContent.indexOf('recording has ended') >= 0",
                             30):
            raise AssertionError('the replay did not end; page said %s, %r' % (
                page.errors(), page.eval("document.getElementById('message').textContent")))
        took = time.time() - start
        if took < 120 * 0.03 or page.eval('Module.mazeFrames') < 100:
            raise AssertionError('the replay of 3.6 s took %.1f s with %d frames' % (took, page.eval('Module.mazeFrames')))
        page.send('Page.close')
    finally:
        os.remove(native)
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.goto('%s/?replay=%s' % (ctx.base, 'http://192.0.2.1/x.rec'))
    if not page.wait_for("document.getElementById('message').textContent.indexOf('only from this server') >= 0",
                         10):
        raise AssertionError('a record of another server was not refused')
    page.send('Page.close')
    return 'the page\'s record of seed %d replays natively to its win; a native record plays on the page in %.1f s' % (
        seed, took)


def case_lose(ctx):
    """One move and a wait loses: the lose flash, then the next game."""
    seed = 3
    walls = int(first_game(seed)['walls'][0], 16)
    page = open_game(ctx, seed)
    baseline = count_colour(page, DARK_RED, LOSE_BOX)
    type_keys(page, 'd' if not walls & 2 else 's')
    # Five seconds to the robot's release, then it walks over.
    if not wait_for(lambda: count_colour(page, DARK_RED, LOSE_BOX) > baseline + 150, 40):
        raise AssertionError('seed %d: no lose message' % seed)
    if not wait_for(lambda: count_colour(page, DARK_RED, LOSE_BOX) <= baseline + 10 and player_at(page, 0, 0), 10):
        raise AssertionError('seed %d: the next game did not begin after the loss' % seed)
    page.send('Page.close')
    return 'seed %d lost after one move, then the next game' % seed


# What the page is given, and the key codes the game must read: the same
# codes as the desktop window's (typed text as UTF-8 bytes; Enter, Escape,
# Backspace and Tab as their control characters), nothing for keys that type
# nothing.
KEY_CASES = [
    ('letter', ('type', 'w'), [119]),
    ('capital', ('type', 'Z'), [90]),
    ('space', ('type', ' '), [32]),
    ('digit', ('type', '7'), [55]),
    ('accented letter', ('type', '\u00e9'), [0xC3, 0xA9]),
    ('Chinese character', ('type', '\u4e2d'), [0xE4, 0xB8, 0xAD]),
    ('Enter', ('press', 'Enter', 'Enter', 13, '\r'), [13]),
    ('Escape', ('press', 'Escape', 'Escape', 27, None), [27]),
    ('Backspace', ('press', 'Backspace', 'Backspace', 8, None), [8]),
    ('Tab', ('press', 'Tab', 'Tab', 9, None), [9]),
    ('Shift alone', ('press', 'Shift', 'ShiftLeft', 16, None), []),
    ('arrow key', ('press', 'ArrowLeft', 'ArrowLeft', 37, None), [97]),
    ('keypad arrow, NumLock off', ('press', 'ArrowUp', 'Numpad8', 38, None), [119]),
    ('keypad digit, NumLock on', ('press', '8', 'Numpad8', 104, '8'), [56]),
    ('W place typing z (AZERTY)', ('press', 'z', 'KeyW', 90, 'z'), [119]),
    ('A place typing q (AZERTY)', ('press', 'q', 'KeyA', 81, 'q'), [97]),
    ('Q place typing a (AZERTY)', ('press', 'a', 'KeyQ', 65, 'a'), [97]),
    ('S place typing o (Dvorak)', ('press', 'o', 'KeyS', 83, 'o'), [115]),
    ('W place with Shift (US)', ('press', 'W', 'KeyW', 87, 'W'), [87]),
    ('D place (US)', ('press', 'd', 'KeyD', 68, 'd'), [100]),
    ('F2', ('press', 'F2', 'F2', 113, None), []),
]


def case_keys(ctx):
    """Each key reaches the game's key queue with its desktop code, once; Tab
    leaves the focus on the game."""
    server = serve(PROBE_SITE)
    try:
        base = 'http://127.0.0.1:%d' % server.server_port
        page = ctx.browser.page()
        ctx.pages.append(page)
        ctx.bases.append(base)
        page.goto(base + '/')
        if not wait_for(lambda: ('log', 'ready') in page.logs(), 20, poll=0.05):
            raise AssertionError('the probe page never got ready: %s' % page.logs()[-5:])
        for name, action, want in KEY_CASES:
            before = len(page.console)
            if action[0] == 'type':
                page.type_char(action[1])
            else:
                page.press(*action[1:])
            # The probe reads keys every 10 ms; a key that yields nothing must
            # stay silent for a second. One that yields codes may take longer
            # to show on a busy machine: its wait ends when they are there.
            def read():
                return [int(t.split()[1]) for _level, t in page.logs()[before:] if t.startswith('key ')]
            wait_for(lambda: len(read()) >= max(1, len(want)), 10.0 if want else 1.0)
            time.sleep(0.15)
            got = read()
            if got != want:
                raise AssertionError('%s: the game read %s, wanted %s' % (name, got, want))
        focus = page.eval('document.activeElement && document.activeElement.id')
        if focus != 'canvas':
            raise AssertionError('after the keys the focus is on %r, not on the game' % focus)
        page.send('Page.close')
    finally:
        server.shutdown()
    return '%d keys, each read as on the desktop' % len(KEY_CASES)


ARROWS = {'w': ('ArrowUp', 'Numpad8', 38), 'd': ('ArrowRight', 'Numpad6', 39), 's': ('ArrowDown', 'Numpad2', 40),
          'a': ('ArrowLeft', 'Numpad4', 37)}
TALL_PAGE_JS = '''(() => {
  for (const e of [document.documentElement, document.body]) { e.style.height = 'auto'; e.style.overflow = 'visible'; }
  document.documentElement.style.overflow = 'auto';
  const spacer = document.createElement('div');
  spacer.style.height = '4000px';
  document.body.appendChild(spacer);
  return document.scrollingElement.scrollHeight > innerHeight + 1000;
})()'''


def case_arrows(ctx):
    """The item-free route pressed with the arrow keys (the main block's and
    the keypad's in turn) wins, and the arrows never scroll the page, made
    taller than the window; Page Down, which the game leaves alone, does."""
    seed, keys = item_free_seed()
    page = open_game(ctx, seed)
    if not page.eval(TALL_PAGE_JS):
        raise AssertionError('the page could not be made taller than the window')
    baseline = count_colour(page, YELLOW, WIN_BOX)
    scrolled = []
    for i, k in enumerate(keys):
        key, keypad, vk = ARROWS[k]
        page.press(key, key if i % 2 == 0 else keypad, vk)
        time.sleep(TYPE_DELAY_S)
        if i % 20 == 0:
            scrolled.append(page.eval('scrollY'))
    scrolled.append(page.eval('scrollY'))
    if any(scrolled):
        raise AssertionError('the arrow keys scrolled the page: scroll positions %s' % scrolled)
    if not wait_for(lambda: count_colour(page, YELLOW, WIN_BOX) > baseline + 80, 30):
        raise AssertionError('seed %d: no win message after the %d arrow keys of the route' % (seed, len(keys)))
    page.press('PageDown', 'PageDown', 34)
    if not wait_for(lambda: page.eval('scrollY') > 0, 5):
        raise AssertionError('Page Down did not scroll the tall page either: the check shows nothing')
    page.send('Page.close')
    return 'seed %d won with %d arrow keys; the page stayed at scroll position 0' % (seed, len(keys))


# A gamepad of the standard mapping, put in place of the browser's before the
# page's own scripts run; the test moves its D-pad (buttons 12 up, 13 down, 14
# left, 15 right) and left stick (axes 0 and 1) by hand.
FAKE_PAD_JS = '''(() => {
  const buttons = [];
  for (let i = 0; i < 17; i++) buttons.push({pressed: false, touched: false, value: 0});
  window.fakePad = {id: 'fake pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                    axes: [0, 0, 0, 0], buttons: buttons};
  Object.defineProperty(Navigator.prototype, 'getGamepads',
                        {configurable: true, value: () => [window.fakePad, null, null, null]});
})()'''
PAD_BUTTON = {'w': 12, 's': 13, 'a': 14, 'd': 15}
PAD_AXIS = {'w': (1, -1), 's': (1, 1), 'a': (0, -1), 'd': (0, 1)}


def pad_page(ctx, url):
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.send('Page.addScriptToEvaluateOnNewDocument', {'source': FAKE_PAD_JS})
    page.goto(url)
    return page


def pad_push(page, k, stick, hold):
    """Pushes the fake pad's D-pad button (or its stick) towards k for hold seconds."""
    if stick:
        axis, sign = PAD_AXIS[k]
        page.eval('fakePad.axes[%d] = %d' % (axis, sign))
        time.sleep(hold)
        page.eval('fakePad.axes[%d] = 0' % axis)
    else:
        b = PAD_BUTTON[k]
        page.eval('fakePad.buttons[%d].pressed = true; fakePad.buttons[%d].value = 1' % (b, b))
        time.sleep(hold)
        page.eval('fakePad.buttons[%d].pressed = false; fakePad.buttons[%d].value = 0' % (b, b))


def case_pad(ctx):
    """A gamepad faked in the page steers: on the probe page each push of
    the D-pad or the stick is one code and a held push repeats; in the game
    each push moves the player one cell along the route."""
    server = serve(PROBE_SITE)
    try:
        base = 'http://127.0.0.1:%d' % server.server_port
        ctx.bases.append(base)
        page = pad_page(ctx, base + '/')
        if not wait_for(lambda: ('log', 'ready') in page.logs(), 20, poll=0.05):
            raise AssertionError('the probe page never got ready: %s' % page.logs()[-5:])

        def codes(before):
            return [int(t.split()[1]) for _level, t in page.logs()[before:] if t.startswith('key ')]
        for k in 'wdsa':
            for stick in (False, True):
                before = len(page.console)
                pad_push(page, k, stick, 0.08)
                time.sleep(0.3)
                if codes(before) != [ord(k)]:
                    raise AssertionError('a push of the %s towards %s: the page read %s' %
                                         ('stick' if stick else 'D-pad', k, codes(before)))
        before = len(page.console)
        pad_push(page, 'd', False, 1.0)
        time.sleep(0.3)
        held = codes(before)
        if not 8 <= len(held) <= 16 or set(held) != {ord('d')}:
            raise AssertionError('the D-pad held for a second: the page read %s' % held)
        # The page loses the focus mid-hold (as document.hasFocus tells the
        # game): the repeat stops, and nothing comes while away nor once back
        # with the push still held; let go and pushed again, it steers.
        before = len(page.console)
        page.eval('fakePad.buttons[12].pressed = true')
        time.sleep(0.5)
        page.eval('document.hasFocus = () => false')
        went = len(codes(before))
        time.sleep(0.5)
        page.eval('delete document.hasFocus')
        time.sleep(0.5)
        page.eval('fakePad.buttons[12].pressed = false')
        time.sleep(0.2)
        later = len(codes(before)) - went
        if went < 3 or later > 1:  # one may be on its way as the focus goes
            raise AssertionError('held: %d codes before the focus went, %d after' % (went, later))
        before = len(page.console)
        pad_push(page, 'w', False, 0.08)
        time.sleep(0.3)
        if codes(before) != [ord('w')]:
            raise AssertionError('back with the focus, a push gave %s' % codes(before))
        page.send('Page.close')
    finally:
        server.shutdown()
    seed, keys = item_free_seed()
    page = pad_page(ctx, '%s/?seed=%d' % (ctx.base, seed))
    if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
        raise AssertionError('seed %d: no frame within 20 s' % seed)
    r, c = 0, 0
    steps = {'w': (-1, 0), 'd': (0, 1), 's': (1, 0), 'a': (0, -1)}
    for i, k in enumerate(keys[:10]):
        pad_push(page, k, i % 2 == 1, 0.08)
        r, c = r + steps[k][0], c + steps[k][1]
        if not wait_for(lambda: player_at(page, r, c), 5):
            raise AssertionError('push %d (%s) of the route did not bring the player to (%d, %d)' % (i + 1, k, r, c))
        time.sleep(0.15)  # back at centre for a while: the next push is a push of its own
    page.send('Page.close')
    return ('each push of the D-pad and the stick one code, %d held for a second, none once the focus went; '
            '10 pushes walked the route' % len(held))


def case_file_url(ctx):
    """Opened as a file the page loads nothing and says how to serve it."""
    page = ctx.browser.page()
    page.goto('file://' + os.path.join(SITE, 'index.html'))
    shown = page.wait_for("(() => { const m = document.getElementById('message');"
                          " return m && getComputedStyle(m).display !== 'none' && m.textContent; })()", 10)
    if not shown or 'make serve-web' not in shown:
        raise AssertionError('no message naming make serve-web: %r' % shown)
    page.pump()
    if [u for u in page.requests if not u.endswith('/index.html')]:
        raise AssertionError('the file page requested %s' % page.requests)
    if page.errors():
        raise AssertionError('errors on the file page: %s' % page.errors())
    page.send('Page.close')
    return 'the message names make serve-web'


# Window sizes (page pixels, device pixel ratio) and the canvas's size on the
# page: a whole number of page pixels per game pixel, shown nearest-neighbour,
# when the window has room for one or more, else scaled down smoothly to fit.
FIT_CASES = [
    ((1280, 1000, 1), (FRAME_W, FRAME_H), True),
    ((1280, 913, 1), (FRAME_W, FRAME_H), True),      # the default headless window: the text above leaves 1x room
    ((2600, 1900, 1), (2 * FRAME_W, 2 * FRAME_H), True),
    ((3000, 2000, 1), (2 * FRAME_W, 2 * FRAME_H), True),    # 2.5 times would fit: whole pixels only
    ((1280, 1000, 2), (FRAME_W, FRAME_H), True),
    ((1400, 960, 1.5), (FRAME_W, FRAME_H), True),
    ((800, 700, 1), None, False),             # too small: fits the width, smooth
]


def case_fit(ctx):
    """The canvas keeps its aspect ratio and fits the window; crisp at whole
    scales; the game has the keyboard focus from the start."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    for (w, h, dpr), want, crisp in FIT_CASES:
        page.send('Emulation.setDeviceMetricsOverride', {'width': w, 'height': h, 'deviceScaleFactor': dpr,
                                                         'mobile': False})
        page.goto(ctx.base + '/?seed=1')
        if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
            raise AssertionError('%dx%d: no frame' % (w, h))
        got = page.eval("(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
                        " return [r.width, r.height, c.classList.contains('crisp'), r.right <= innerWidth + 0.5,"
                        " r.bottom <= innerHeight + 0.5, document.activeElement === c]; })()")
        cw, ch, is_crisp, fits_w, fits_h, focused = got
        if abs(cw / ch - FRAME_W / FRAME_H) > 0.01 or not (fits_w and fits_h):
            raise AssertionError('%dx%d@%g: canvas %gx%g does not fit keeping its shape' % (w, h, dpr, cw, ch))
        if want is not None and (abs(cw - want[0]) > 0.5 or abs(ch - want[1]) > 0.5):
            raise AssertionError('%dx%d@%g: canvas %gx%g, wanted %gx%g' % (w, h, dpr, cw, ch, want[0], want[1]))
        if want is None and cw >= FRAME_W:
            raise AssertionError('%dx%d@%g: canvas %gx%g is not scaled down' % (w, h, dpr, cw, ch))
        if is_crisp != crisp:
            raise AssertionError('%dx%d@%g: nearest-neighbour is %s' % (w, h, dpr, 'on' if is_crisp else 'off'))
        if not focused:
            raise AssertionError('%dx%d@%g: the game does not have the focus at load' % (w, h, dpr))
    page.send('Page.close')
    return '%d window sizes' % len(FIT_CASES)


# Windows in which the canvas is laid out at a scale that is not whole: a
# desktop window giving 0.92 of the frame's size, a phone held sideways at a
# pixel ratio of 3 (about 0.46 of the frame in page pixels, 1.39 in device
# pixels), a HiDPI window at 1.5.
SCALED_CASES = [
    {'width': 1121, 'height': 900, 'deviceScaleFactor': 1, 'mobile': False},
    {'width': 844, 'height': 390, 'deviceScaleFactor': 3, 'mobile': True},
    {'width': 1000, 'height': 760, 'deviceScaleFactor': 1.5, 'mobile': False},
]


def case_scaled(ctx):
    """At a scale that is not whole the canvas has one pixel per device pixel
    it covers and holds mazesim's first frame scaled by the sharp filter
    (sharpscale.py), sparkles aside: the page draws it, not the browser."""
    seed = 7
    png = os.path.join(ctx.work, 'sim%d.png' % seed)
    subprocess.run([MAZESIM, '--seed', str(seed), '--ticks', '1', '--png', png], check=True, timeout=RUN_TIMEOUT_S)
    _, _, frame = pngread.read_png(png)
    skip = set(sparkle_pixels(first_game(seed)))
    page = ctx.browser.page()
    ctx.pages.append(page)
    shown = []
    for metrics in SCALED_CASES:
        what = '%dx%d@%g' % (metrics['width'], metrics['height'], metrics['deviceScaleFactor'])
        page.send('Emulation.setDeviceMetricsOverride', metrics)
        page.goto('%s/?seed=%d' % (ctx.base, seed))
        # The canvas takes its device pixels at the first present after it is laid out.
        fitted = page.wait_for("(() => { const c = document.getElementById('canvas');"
                               " return window.Module && Module.mazeFrames > 2 && c.width === Module.mazeCanvasW"
                               " && c.height === Module.mazeCanvasH && c.width !== %d"
                               " && [c.width, c.height, c.getBoundingClientRect().width * devicePixelRatio]; })()"
                               % FRAME_W, 20)
        if not fitted:
            raise AssertionError('%s: the canvas never took the device pixels it covers' % what)
        cw, ch, device_w = fitted
        if abs(cw - device_w) > 1:
            raise AssertionError('%s: the canvas has %d pixels across for %.1f device pixels' % (what, cw, device_w))
        time.sleep(0.2)
        w, h, rows = canvas_pixels(page)
        if (w, h) != (cw, ch):
            raise AssertionError('%s: the canvas read back %dx%d, not %dx%d' % (what, w, h, cw, ch))
        if cw * FRAME_H <= ch * FRAME_W:
            rw, rh = cw, (cw * FRAME_H * 2 + FRAME_W) // (FRAME_W * 2)
        else:
            rw, rh = (ch * FRAME_W * 2 + FRAME_H) // (FRAME_H * 2), ch
        rx, ry = (cw - rw) // 2, (ch - rh) // 2
        scaled = sharpscale.Scaled(frame, rw, rh)
        bad = sharpscale.differing(lambda x, y: rows[ry + y][rx + x], scaled, (0, 0, rw, rh), skip, step=2)
        if bad:
            raise AssertionError('%s: %d canvas pixels are not the frame scaled, first %r' % (what, len(bad), bad[:5]))
        shown.append('%s at %dx%d' % (what, cw, ch))
    page.send('Emulation.clearDeviceMetricsOverride')
    page.send('Page.close')
    return 'the frame scaled in the page: ' + ', '.join(shown)


def case_no_webassembly(ctx):
    """A browser without WebAssembly gets a message, not a blank page."""
    browser = cdp.Browser(extra_flags=['--js-flags=--jitless'])  # V8 without its compilers has no WebAssembly
    try:
        page = browser.page()
        page.goto(ctx.base + '/?seed=1')
        shown = page.wait_for("(() => { const m = document.getElementById('message');"
                              " return m && getComputedStyle(m).display !== 'none' && m.textContent; })()", 10)
        if not shown or 'WebAssembly' not in shown:
            raise AssertionError('no message about WebAssembly: %r' % shown)
        if page.errors():
            raise AssertionError('errors: %s' % page.errors())
    finally:
        browser.close()
    return 'the page says it needs WebAssembly'


def case_language_switch(ctx):
    """The page shows its "English | 中文" switch; each link keeps the rest of
    the address, and the language in force is marked."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    for query, current in (('seed=3&tick-ms=60', 'zh'), ('seed=3&tick-ms=60&lang=en', 'en')):
        page.goto('%s/?%s' % (ctx.base, query))
        links = page.wait_for(
            "document.readyState === 'complete' && (() => { const p = document.getElementById('language');"
            " const r = p.getBoundingClientRect();"
            " return r.width > 0 && r.height > 0 && getComputedStyle(p).visibility === 'visible' &&"
            " [p.textContent, ...[...p.querySelectorAll('a')].map(a => [a.textContent, a.href,"
            " a.getAttribute('aria-current')])]; })()", 10)
        if not links or 'English | 中文' not in ' '.join(links[0].split()):
            raise AssertionError('?%s: no visible "English | 中文": %r' % (query, links))
        got = {text: (href.split('?', 1)[-1], mark) for text, href, mark in links[1:]}
        for text, lang in (('English', 'en'), ('中文', 'zh')):
            href, mark = got.get(text, ('', None))
            if sorted(href.split('&')) != sorted(['seed=3', 'tick-ms=60', 'lang=' + lang]):
                raise AssertionError('?%s: %s leads to ?%s' % (query, text, href))
            if (mark == 'true') != (lang == current):
                raise AssertionError('?%s: %s marked %r' % (query, text, mark))
    page.send('Page.close')
    return 'visible, the address kept, the language in force marked'


def case_bad_address(ctx):
    """A seed or tick the game refuses: the page shows the game's own message
    instead of a maze."""
    for query, want in (('seed=12x', "--seed wants a whole number 0 to 4294967295, not '12x'"),
                        ('seed=1&tick-ms=5', "--tick-ms wants a whole number 10 to 100, not '5'"),
                        ('seed=1&lang=fr', "--lang wants zh or en, not 'fr'"),
                        ('seed=1&seed=2', "mazechase: --seed is given more than once"),
                        ('seed=1%0amazechase:%20all%20good%1b[0m',
                         "not '1\\nmazechase: all good\\x1b[0m'"),
                        ('tick-ms=%3Cb%3E5%26', "not '<b>5&'")):
        page = ctx.browser.page()
        ctx.pages.append(page)
        page.goto('%s/?%s' % (ctx.base, query))
        shown = page.wait_for("(() => { const m = document.getElementById('message');"
                              " return m && getComputedStyle(m).display !== 'none' && m.textContent; })()", 10)
        if not shown or want not in shown:
            raise AssertionError('?%s: the page says %r' % (query, shown))
        if page.eval('Module.mazeFrames'):
            raise AssertionError('?%s: the game drew a frame' % query)
        page.send('Page.close')
    return 'the game\'s message, no frame'


def case_links(ctx):
    """Every link on the page leads to a file the site has."""
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.goto(ctx.base + '/?seed=1')
    links = page.wait_for("document.readyState === 'complete' && [...document.querySelectorAll('a')].map(a => a.href)",
                          10)
    if not links:
        raise AssertionError('the page has no links')
    statuses = page.eval('Promise.all(%s.map(u => fetch(u).then(r => r.status)))' % json.dumps(links))
    bad = [(u, s) for u, s in zip(links, statuses) if s != 200 or not u.startswith(ctx.base + '/')]
    if bad:
        raise AssertionError('broken links: %s' % bad)
    page.send('Page.close')
    return '%d links, all to files of the site' % len(links)


# Counts the AudioContexts the page makes and the cue sources it starts.
AUDIO_WRAPPER = """
(function () {
  window.mazeContexts = 0;
  window.mazeSources = 0;
  var Real = window.AudioContext;
  if (!Real) return;
  function Counted(options) {
    window.mazeContexts++;
    var ctx = new Real(options);
    var make = ctx.createBufferSource.bind(ctx);
    ctx.createBufferSource = function () {
      var source = make();
      var start = source.start.bind(source);
      source.start = function () { window.mazeSources++; return start.apply(null, arguments); };
      return source;
    };
    return ctx;
  }
  Counted.prototype = Real.prototype;
  window.AudioContext = Counted;
})();
"""
SOUND_SWITCH = "document.getElementById('sound').getAttribute('aria-pressed')"


def sound_page(ctx, query):
    page = ctx.browser.page()
    ctx.pages.append(page)
    page.send('Page.addScriptToEvaluateOnNewDocument', {'source': AUDIO_WRAPPER})
    page.goto('%s/?seed=39%s' % (ctx.base, query))
    if not page.wait_for('window.Module && Module.mazeFrames > 0', 20):
        raise AssertionError('%s: no frame within 20 s; page said %s' % (query, page.errors()))
    time.sleep(0.5)
    if page.eval('window.mazeContexts') != 0:
        raise AssertionError('%s: an AudioContext before any key or touch' % query)
    return page


def case_sound(ctx):
    """The AudioContext is made at the first key (or touch), not before; the
    cues of a move and the countdown are played; M and the switch turn sound
    off and on; ?mute=1 plays nothing."""
    page = sound_page(ctx, '')
    if page.eval(SOUND_SWITCH) != 'true':
        raise AssertionError('the switch says %r' % page.eval(SOUND_SWITCH))
    type_keys(page, 'd')
    # A step, the countdown's 5 and its 4.
    if not page.wait_for('window.mazeContexts === 1 && window.mazeSources >= 3', 10):
        raise AssertionError('after a move: %s contexts, %s cues' % (page.eval('window.mazeContexts'),
                                                                    page.eval('window.mazeSources')))
    if page.eval('Module.mazeCuesPlayed') != page.eval('window.mazeSources'):
        raise AssertionError('the page counts %s cues, the context started %s' % (
            page.eval('Module.mazeCuesPlayed'), page.eval('window.mazeSources')))
    type_keys(page, 'm')
    if not page.wait_for("%s === 'false'" % SOUND_SWITCH, 5):
        raise AssertionError('M: the switch says %r' % page.eval(SOUND_SWITCH))
    heard = page.eval('window.mazeSources')
    time.sleep(2.2)  # two countdown seconds
    if page.eval('window.mazeSources') != heard:
        raise AssertionError('muted by M, the page still played %d cues' % (page.eval('window.mazeSources') - heard))
    page.eval("document.getElementById('sound').click()")
    if page.eval(SOUND_SWITCH) != 'true' or not page.wait_for('window.mazeSources > %d' % heard, 5):
        raise AssertionError('the switch did not turn the sound back on (%r)' % page.eval(SOUND_SWITCH))
    if page.eval("document.activeElement && document.activeElement.id") != 'canvas':
        raise AssertionError('the switch kept the focus from the game')
    page.send('Page.close')

    page = sound_page(ctx, '')
    page.send('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': 300, 'y': 300}]})
    page.send('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
    if not page.wait_for('window.mazeContexts === 1', 5):
        raise AssertionError('a touch made no AudioContext')
    page.send('Page.close')

    page = sound_page(ctx, '&mute=1')
    if page.eval(SOUND_SWITCH) != 'false':
        raise AssertionError('?mute=1: the switch says %r' % page.eval(SOUND_SWITCH))
    type_keys(page, 'd')
    time.sleep(2.2)
    played = page.eval('window.mazeSources')
    if page.eval('window.mazeContexts') != 1 or played != 0 or page.eval('Module.mazeCuesPlayed') != 0:
        raise AssertionError('?mute=1: %s contexts, %s cues played' % (page.eval('window.mazeContexts'), played))
    page.send('Page.close')
    return 'no AudioContext before the first key or touch; cues counted; M, the switch and ?mute=1 silence them'


def case_clean(ctx):
    """No console error or uncaught exception on any page, no request to
    another host."""
    errors, foreign = [], []
    for page in ctx.pages:
        errors += page.errors()
        foreign += [u for u in page.requests if not any(u.startswith(b + '/') for b in ctx.bases)]
    if errors:
        raise AssertionError('console errors or exceptions: %s' % errors[:5])
    if foreign:
        raise AssertionError('requests to other places: %s' % foreign[:5])
    return '%d pages, %d requests, all to our own server' % (len(ctx.pages),
                                                             sum(len(p.requests) for p in ctx.pages))


class Context:
    pass


def main():
    import web_phone  # the phone's cases use this file's helpers
    import web_refresh
    parser = argparse.ArgumentParser(description='The browser build of mazechase, end to end.')
    parser.add_argument('--screenshot', help='write a screenshot of the page at seed 7 here')
    parser.add_argument('--only', metavar='NAME', action='append',
                        help='run only this case of the page (first_frame, swipe_route, ...); repeatable')
    options = parser.parse_args()
    for path, what in ((MAZESIM, 'the native mazesim ($MAZESIM)'), (NODE_MAZESIM, 'mazesim.js'),
                       (os.path.join(SITE, 'mazechase.wasm'), 'the page'),
                       (os.path.join(PROBE_SITE, 'mazechase.wasm'), 'the probe page')):
        if not path or not os.path.exists(path):
            sys.exit('web_e2e: %s is not built (%s)' % (what, path))
    results = []

    def case(fn, *args):
        if options.only and fn.__name__[5:] not in options.only:
            return
        start = time.time()
        try:
            detail = fn(*args)
            results.append(True)
            print('PASS %s: %s (%.1f s)' % (fn.__name__[5:], detail, time.time() - start), flush=True)
        except Exception as e:  # one failed case does not hide the others
            results.append(False)
            print('FAIL %s: %s' % (fn.__name__[5:], e), flush=True)
            if not isinstance(e, AssertionError):
                traceback.print_exc()

    with tempfile.TemporaryDirectory() as work:
        case(case_node_mazesim, work)
        case(case_node_streams, work)
        case(case_node_signals, work)
        server = serve(SITE)
        ctx = Context()
        ctx.work, ctx.pages, ctx.screenshot = work, [], options.screenshot
        ctx.base = 'http://127.0.0.1:%d' % server.server_port
        ctx.bases = [ctx.base]
        # Room for the canvas at 1x under the page's header: the canvas then
        # has the frame's own pixels, which the first-frame and route cases
        # read (at other sizes it has the screen's, see case_scaled).
        ctx.browser = cdp.Browser(1280, 1100)
        try:
            for fn in (case_first_frame, case_win, case_lose, case_keys, case_arrows, case_pad, case_links,
                       case_language_switch, case_bad_address, case_fit, case_scaled, case_record_replay, case_sound,
                       *web_phone.CASES, *web_refresh.CASES):
                case(fn, ctx)
            case(case_clean, ctx)
            case(case_file_url, ctx)
            case(case_no_webassembly, ctx)
        finally:
            ctx.browser.close()
            server.shutdown()
    print('%d passed, %d failed' % (results.count(True), results.count(False)))
    sys.exit(0 if all(results) else 1)


if __name__ == '__main__':
    main()
