# apng_check.py -- mazesim --apng: its frames, decoded, are mazesim's frames at their ticks, with their true times
#
# Runs a recorded game (a win and a loss of the golden seed 42, its teleports
# and flashes) with --apng from its key script and from its record, decodes
# the animation and checks it against mazesim's own PNGs and trace.
import json
import os
import subprocess
import sys
import tempfile

from apngread import read_apng
from harness import FRAME_H, FRAME_W
from pngread import read_png

MAZESIM = os.environ['MAZESIM']
GOLDEN = os.path.join(os.environ['TEST_DATA'], 'golden')


def sim(*args):
    return subprocess.run([MAZESIM] + list(args), check=True, capture_output=True, timeout=1200).stdout


def png_rows(path):
    w, h, rows = read_png(path)
    return [bytes(c for px in row for c in px) for row in rows]


def starts(frames):
    t, out = 0, []
    for delay, _ in frames:
        out.append(t)
        t += delay
    return out


def shown_between(frames, t0, t1):
    """The pictures shown at some time in [t0, t1]."""
    return [rows for start, (delay, rows) in zip(starts(frames), frames) if start <= t1 and start + delay > t0]


def frame_at(frames, t):
    """The picture shown at time t."""
    shown = None
    for start, (_, rows) in zip(starts(frames), frames):
        if start > t:
            break
        shown = rows
    return shown


def fail(message):
    print('apng_check: FAIL: ' + message, file=sys.stderr)
    sys.exit(1)


def main():
    work = tempfile.mkdtemp(prefix='apng_check.')
    rec, full, again = (os.path.join(work, n) for n in ('run.rec', 'full.png', 'again.png'))
    ticks = 760
    trace = sim('--seed', '42', '--keys', os.path.join(GOLDEN, 'seed42.keys'), '--ticks', str(ticks),
                '--record', rec, '--apng', full, '--trace', '-')
    sim('--replay', rec, '--apng', again)
    if open(full, 'rb').read() != open(again, 'rb').read():
        fail('the replay of the record gives another animation than its key script')
    records = [json.loads(line) for line in trace.decode().splitlines()]
    tick_t = [r['t'] for r in records if r['type'] == 'tick']
    ends = [r['end'] for r in records if r['type'] == 'tick' and r['end'] is not None]
    if len(ends) < 2:
        fail('the run does not hold two endings: %r' % ends)

    w, h, frames, plays = read_apng(full)
    if (w, h, plays) != (FRAME_W, FRAME_H, 0):
        fail('size %dx%d, %d plays' % (w, h, plays))
    total = sum(d for d, _ in frames)
    if not tick_t[-1] <= total <= tick_t[-1] + 2 * 40:
        fail('the frames last %d ms, the run %d ms' % (total, tick_t[-1]))
    if any(d < 40 for d, _ in frames[:-1]):
        fail('a frame shorter than the 40 ms slot: %r' % [d for d, _ in frames if d < 40][:5])
    size = os.path.getsize(full)
    if size > 10e6 * tick_t[-1] / 60000:
        fail('%d bytes for %d ms: more than ten megabytes a minute' % (size, tick_t[-1]))

    # Ticks in which nothing but the frame was drawn (they, and the tick
    # before, took exactly the pace) show their frame from their own time:
    # the frame starting then must be mazesim's at that tick.
    frame_starts = set(starts(frames))
    plain = [n for n in range(2, len(tick_t)) if tick_t[n] - tick_t[n - 1] == 30
             and tick_t[n - 1] - tick_t[n - 2] == 30 and tick_t[n] in frame_starts]
    picked = plain[::max(1, len(plain) // 8)][:8]
    if len(picked) < 5:
        fail('only %d plain ticks begin a frame' % len(picked))
    png = os.path.join(work, 'tick.png')
    for n in picked:
        sim('--seed', '42', '--keys', os.path.join(GOLDEN, 'seed42.keys'), '--ticks', str(n + 1), '--png', png)
        if frame_at(frames, tick_t[n]) != png_rows(png):
            fail('the frame at %d ms is not mazesim\'s frame of tick %d' % (tick_t[n], n + 1))

    # A cut from a moment the whole animation begins a frame at: the same
    # frames from there, the last one ended at the cut's end.
    start = picked[len(picked) // 2]
    start, end = tick_t[start], tick_t[start] + 3500
    cut = os.path.join(work, 'cut.png')
    sim('--replay', rec, '--apng', cut, '--apng-from', str(start), '--apng-to', str(end))
    _, _, part, _ = read_apng(cut)
    if sum(d for d, _ in part) != end - start:
        fail('the cut lasts %d ms, not %d' % (sum(d for d, _ in part), end - start))
    whole = [(at, f) for at, f in zip(starts(frames), frames) if start <= at < end]
    if [(at - start, rows) for at, (_, rows) in whole] != [(at, rows) for at, (_, rows) in zip(starts(part), part)]:
        fail('the cut from %d to %d ms is not the whole animation\'s frames there' % (start, end))
    print('apng_check: %d frames, %d bytes for %d ms (%d frames stored whole: %d bytes); %d ticks compared; '
          'the cut of %d frames agrees' % (len(frames), size, total, len(frames), whole_size(frames, work),
                                            len(picked), len(part)))


def whole_size(frames, work):
    """What the frames would take as PNG files of their own (estimated from the first one's)."""
    return len(frames) * os.path.getsize(os.path.join(work, 'tick.png'))


if __name__ == '__main__':
    main()
