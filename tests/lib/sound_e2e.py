# sound_e2e.py -- the game's cues: in mazesim's WAV each at its event of the trace, in the real window's stream the same
#
# mazesim part: for scripted games the WAV (cue_scan lists what it holds) has
# one cue per event the trace shows, starting within the tick in which the
# trace first shows it (a tick of slack either side), no sample at the full
# scale, and nothing but cues (what cue_scan leaves is silence). A scripted M
# silences the cues between two M's and no other. With --wav the trace is
# still the golden one.
# Window part (mazechase under a private Xvfb, SDL's disk audio driver): the
# stream written holds the same cues in the same order as mazesim's WAV of
# the same moves; --mute and M typed in the window; no audio device at all:
# the game still plays, with one line on stderr at most.
import json
import os
import subprocess
import sys
import tempfile
import time


MAZESIM = os.environ['MAZESIM']
MAZECHASE = os.environ.get('MAZECHASE', '')
CUE_SCAN = os.environ['CUE_SCAN']
DATA = os.environ['TEST_DATA']
RATE = 48000
PER_MS = RATE // 1000


def scan(path, raw=False):
    """[(cue, sample)] in start order, and (samples, peak, clipped, rest)."""
    out = subprocess.run([CUE_SCAN] + (['--raw'] if raw else []) + [path], check=True,
                         capture_output=True, text=True, timeout=120).stdout
    cues, mix = [], None
    for line in out.splitlines():
        f = line.split()
        if f[0] == 'cue':
            cues.append((f[1], int(f[2])))
        else:
            mix = tuple(int(x) for x in f[1:])
    return cues, mix


def run_mazesim(tmp, name, seed, keys, games, tick_ms=30):
    trace = os.path.join(tmp, name + '.jsonl')
    wav = os.path.join(tmp, name + '.wav')
    subprocess.run([MAZESIM, '--seed', str(seed), '--keys', keys, '--games', str(games), '--tick-ms', str(tick_ms),
                    '--trace', trace, '--wav', wav], check=True, timeout=120)
    with open(trace) as f:
        records = [json.loads(line) for line in f]
    return trace, wav, records


def events(records, tick_ms):
    """{cue: [(earliest ms, latest ms)]}: where each event's cue must start,
    from the trace: the span of the tick that first shows the event, a tick
    of slack either side."""
    found = {}

    def add(kind, lo, hi):
        found.setdefault(kind, []).append((lo - tick_ms, hi + tick_ms))

    prev = None
    start = 0
    for r in records:
        if r['type'] == 'game':
            prev, start = None, r['t']
            continue
        lo = prev['t'] if prev else start
        hi = r['t']
        p0 = prev['player'] if prev else {'poisoned': 0, 'boosting': 0, 'sword': 0, 'row': 0, 'col': 0}
        r0 = prev['robot'] if prev else {'active': 0, 'poisoned': 0, 'boosting': 0, 'row': r['robot']['row'],
                                          'col': r['robot']['col']}
        p1, r1 = r['player'], r['robot']
        cd0 = prev['countdown'] if prev else 0
        if r['countdown'] and r['countdown'] != cd0:
            add('countdown', lo, hi)
        if r1['active'] and not r0['active']:
            add('release', lo, hi)
        for actor, a0, a1 in (('player', p0, p1), ('robot', r0, r1)):
            if a1['boosting'] and not a0['boosting']:
                add(actor + 'Boost', lo, hi)
            if a1['poisoned'] and not a0['poisoned']:
                add(actor + 'Poison', lo, hi)
        sword = p1['sword'] and not p0['sword']
        if sword:
            add('sword', lo, hi)
        holes = (prev['items'][0] if prev else r['items'][0]) - r['items'][0]
        # One teleport each at most in a tick; the robot's shows as a jump
        # (the sword's throw back is no teleport).
        robot_jump = abs(r1['row'] - r0['row']) + abs(r1['col'] - r0['col']) > 1 and not sword
        robot_tp = 1 if holes > 0 and robot_jump else 0
        for _ in range(robot_tp):
            add('robotTeleport', lo, hi)
        for _ in range(holes - robot_tp):
            add('playerTeleport', lo, hi)
        if r['end'] == 'won':
            add('win', hi, hi)
        elif r['end'] == 'lost':
            add('catch', hi, hi)
        prev = r
    return found


def check_run(tmp, name, seed, keys, games, golden=None, tick_ms=30, want=()):
    trace, wav, records = run_mazesim(tmp, name, seed, keys, games, tick_ms)
    if golden is not None:
        with open(trace, 'rb') as a, open(golden, 'rb') as b:
            if a.read() != b.read():
                raise AssertionError('%s: the trace with --wav differs from %s' % (name, golden))
    cues, (samples, peak, clipped, rest) = scan(wav)
    if clipped or peak >= 32767:
        raise AssertionError('%s: %d samples at the full scale (peak %d)' % (name, clipped, peak))
    if rest != 0:
        raise AssertionError('%s: beside the cues the mix is not silent (%d left)' % (name, rest))
    if any(c == 'unknown' for c, _ in cues):
        raise AssertionError('%s: a sound that is no cue: %r' % (name, [x for x in cues if x[0] == 'unknown']))
    end = records[-1]['t']
    if samples < end * PER_MS:
        raise AssertionError('%s: the WAV ends at %d ms, the run at %d ms' % (name, samples // PER_MS, end))
    expected = events(records, tick_ms)
    for kind in want:
        if not expected.get(kind):
            raise AssertionError('%s: the run has no %s event to check' % (name, kind))
    heard = {}
    for c, s in cues:
        heard.setdefault(c, []).append(s / PER_MS)
    for kind in sorted(set(expected) | set(heard) - {'step'}):
        spans, starts = expected.get(kind, []), heard.get(kind, [])
        if len(spans) != len(starts):
            raise AssertionError('%s: %d %s events in the trace, %d %s cues in the WAV (%r)'
                                 % (name, len(spans), kind, len(starts), kind, starts))
        for (lo, hi), ms in zip(spans, starts):
            if not lo <= ms <= hi:
                raise AssertionError('%s: a %s cue at %.1f ms, its event between %d and %d ms'
                                     % (name, kind, ms, lo, hi))
    moves = sum(1 for c, _ in cues if c == 'step')
    print('%s: %d cues at their events (%s), %d steps, peak %d, silent between' % (
        name, len(cues) - moves, ', '.join('%s %d' % (k, len(v)) for k, v in sorted(expected.items())), moves, peak))
    return cues


def check_mute_keys(tmp):
    """M at 2000 ms and again at 6000 ms: the cues raised in between are
    gone, the others sound where they did."""
    golden = os.path.join(DATA, 'golden')
    plain = check_run(tmp, 'seed42', 42, os.path.join(golden, 'seed42.keys'), 2)
    with open(os.path.join(golden, 'seed42.keys')) as f:
        lines = [line for line in f if line.strip() and not line.startswith('#')]
    times = [(int(line.split()[0]), line) for line in lines]
    times += [(2000, '2000 M\n'), (6000, '6000 m\n')]
    keys = os.path.join(tmp, 'muted.keys')
    with open(keys, 'w') as f:
        f.writelines(line for _, line in sorted(times, key=lambda x: x[0]))
    _trace, wav, _records = run_mazesim(tmp, 'muted', 42, keys, 2)
    muted, _mix = scan(wav)
    kept = [(c, s) for c, s in plain if not 2000 * PER_MS <= s < 6000 * PER_MS]
    if muted != kept or len(kept) == len(plain):
        raise AssertionError('M at 2000 and 6000 ms: %d cues, %d expected of %d' % (len(muted), len(kept), len(plain)))
    print('scripted M: the %d cues between 2 s and 6 s silenced, the other %d where they were'
          % (len(plain) - len(kept), len(kept)))


def mazesim_part(tmp):
    golden = os.path.join(DATA, 'golden')
    check_run(tmp, 'seed11', 11, os.path.join(golden, 'seed11-paced.keys'), 1, os.path.join(golden, 'seed11.jsonl'),
              want=('release', 'playerTeleport', 'robotTeleport', 'robotPoison', 'catch'))
    check_run(tmp, 'seed42-tick10', 42, os.path.join(golden, 'seed42.keys'), 2,
              os.path.join(golden, 'seed42-tick10.jsonl'), tick_ms=10, want=('release', 'win', 'catch'))
    check_run(tmp, 'seed39', 39, os.path.join(DATA, 'sound', 'seed39.keys'), 2,
              want=('sword', 'playerPoison', 'playerBoost', 'robotBoost', 'countdown', 'win', 'catch'))
    check_mute_keys(tmp)
    check_pipe(tmp)


def check_pipe(tmp):
    """--wav - into a pipe: the header's sizes say "to the end", the samples
    are the file's."""
    keys = os.path.join(DATA, 'golden', 'seed42.keys')
    piped = subprocess.run([MAZESIM, '--seed', '42', '--keys', keys, '--games', '2', '--wav', '-'],
                           check=True, stdout=subprocess.PIPE, timeout=120).stdout
    with open(os.path.join(tmp, 'seed42.wav'), 'rb') as f:
        whole = f.read()
    if piped[40:44] != b'\xff\xff\xff\xff' or piped[44:] != whole[44:] or whole[40:44] == piped[40:44]:
        raise AssertionError('--wav - into a pipe: header %r, %d samples, the file has %d'
                             % (piped[36:44], (len(piped) - 44) // 2, (len(whole) - 44) // 2))
    print('--wav - into a pipe: the same %d samples, sizes left open' % ((len(piped) - 44) // 2))


# ---- the real window -----------------------------------------------------------

# Seed 39: two moves, the second onto poison, 400 ms apart (no burst of
# speed), then the robot is waited for: cues whose order no timing changes.
SEED = 39
MOVES = 'ds'


def start(session, env, args=()):
    from play_e2e import player_at, window_shows
    began = time.time()
    proc = subprocess.Popen([MAZECHASE, '--seed', str(SEED)] + list(args), env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    win = session.find_window('mazechase', proc.pid, proc=proc)
    session.xdotool('windowfocus', '--sync', str(win.id))
    if not window_shows(session, win, lambda raw: player_at(raw, 0, 0), 10):
        raise AssertionError('the first frame never showed the player on the entrance')
    # A move within 200 ms of the game's clock 0 counts as a quick second
    # move (a burst of speed); mazesim's first key comes at 400 ms.
    time.sleep(max(0.0, began + 0.6 - time.time()))
    return proc, win


def window_run(session, tmp, name, args=(), mute_key_after=None):
    from play_e2e import close_game
    stream = os.path.join(tmp, name + '.raw')
    proc, win = start(session, dict(session.env, SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=stream), args)
    session.xdotool('type', MOVES[0])
    time.sleep(0.4)
    session.xdotool('type', MOVES[1])
    if mute_key_after is not None:
        time.sleep(mute_key_after)
        session.xdotool('type', 'm')
    # The stream itself says when the catch has sounded; its cue then plays out.
    deadline = time.time() + 40
    while 'catch' not in [c for c, _ in scan(stream, raw=True)[0]]:
        if time.time() > deadline or proc.poll() is not None:
            raise AssertionError('%s: no catch in the stream within 40 s' % name)
        time.sleep(0.5)
    time.sleep(1.2)
    close_game(session, proc, win)
    return scan(stream, raw=True)


def window_part(tmp):
    from xsession import XSession
    keys = os.path.join(tmp, 'window.keys')
    with open(keys, 'w') as f:
        f.write('400 %s\n800 %s\n' % (MOVES[0], MOVES[1]))
    _trace, wav, _records = run_mazesim(tmp, 'window-sim', SEED, keys, 1)
    expected = [c for c, _ in scan(wav)[0]]
    session = XSession()
    try:
        cues, (samples, peak, clipped, _rest) = window_run(session, tmp, 'window')
        got = [c for c, _ in cues]
        if got != expected:
            raise AssertionError('the window played %r, mazesim %r' % (got, expected))
        if clipped:
            raise AssertionError('the window clipped %d samples' % clipped)
        print('window (disk audio): %s, as mazesim has them (%.1f s written, peak %d)'
              % (' '.join(got), samples / RATE, peak))
        # --mute, and M typed 1.5 s after the first move: between the
        # countdown's 4 and 3, so only what comes after sounds.
        cues, _mix = window_run(session, tmp, 'window-muted', ('--mute',), mute_key_after=1.1)
        got = [c for c, _ in cues]
        # Typed M comes between the countdown's 4 and 3, give or take a busy machine: what
        # sounds is what the unmuted run played from some countdown digit after the poison on.
        after = expected[len(expected) - expected[::-1].index('playerPoison'):]
        if not got or got[0] != 'countdown' or got != after[len(after) - len(got):] or len(got) == len(after):
            raise AssertionError('--mute, then M: the window played %r, not the end of %r' % (got, after))
        print('window --mute, then M: silent until the M, then %s' % ' '.join(got))
        no_device(session)
    finally:
        session.close()


def no_device(session):
    """No audio driver, or a driver with no device behind it: the game
    plays (a move, the robot's catch) with one line on stderr at most."""
    from play_e2e import close_game, window_shows
    from routes import DARK_RED, LOSE_BOX
    from xsession import count_colour
    for label, extra in (('no audio driver', {'SDL_AUDIODRIVER': 'nosuchdriver'}),
                         ('no audio device', {'SDL_AUDIODRIVER': 'alsa', 'AUDIODEV': 'hw:97,0'})):
        proc, win = start(session, dict(session.env, **extra))
        baseline = count_colour(session.grab_raw(win), DARK_RED, LOSE_BOX)
        session.xdotool('type', MOVES[0])
        time.sleep(5.2)
        if not window_shows(session, win, lambda raw: count_colour(raw, DARK_RED, LOSE_BOX) > baseline + 150, 40):
            raise AssertionError('%s: the game did not play on to the catch' % label)
        close_game(session, proc, win)
        lines = proc.stderr.read().splitlines()
        if len(lines) > 1:
            raise AssertionError('%s: %d lines on stderr: %r' % (label, len(lines), lines))
        print('%s: played to the catch, stderr %r' % (label, lines[0] if lines else ''))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        mazesim_part(tmp)
        if MAZECHASE and (len(sys.argv) < 2 or sys.argv[1] != '--no-window'):
            window_part(tmp)


if __name__ == '__main__':
    main()
