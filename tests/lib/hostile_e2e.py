# hostile_e2e.py -- the real game when its surroundings fail: the X server dies, no thread can be made
#
#   hostile_e2e.py display   kills the X server under a running game, several times
#   hostile_e2e.py threads   starts the game as an unprivileged user who may not make a thread
#   hostile_e2e.py starts    starts the game again and again on an X server with no other client
#   hostile_e2e.py destroyed destroys the game's window from outside (xdotool windowclose), in a
#                            window and in fullscreen
#   hostile_e2e.py descriptors starts the game with too few file descriptors for the display
#   hostile_e2e.py unmapped  starts the game under a window manager that takes windows and never
#                            shows them
#
# When the display or a thread fails, the game must end with status 1 and one
# line on stderr that says what happened, at once, with no crash and no
# sanitizer report; while the display works, every start must open the window.
import os
import signal
import subprocess
import sys
import time

from Xlib import X

from ending import end_within, killed_end, measured
from xsession import XSession
from faults_e2e import wait_exact
from play_e2e import MAZECHASE, start_game

LIMIT = 0.100
SKIP = 77


def one_line(proc, what):
    lines = proc.stderr.read().decode(errors='replace').splitlines()
    if len(lines) != 1:
        raise AssertionError('%s: wanted one line on stderr, got %r' % (what, lines))
    return lines[0]


def display_dies():
    """The X server goes away during play, by SIGTERM (a clean shutdown) and by
    SIGKILL (a crash), after a typed key."""
    for run, sig in enumerate([signal.SIGTERM, signal.SIGKILL] * 3):
        measured(display_dies_once, run, sig)


def display_dies_once(run, sig):
    session = XSession()
    try:
        proc, _win = start_game(session, 1 + run)
        session.xdotool('type', '--delay', '1', 'd')
        time.sleep(0.2)
        what = 'run %d, X server ended by %s' % (run + 1, signal.Signals(sig).name)
        # The connection is gone once the server has ended (a server that
        # shuts down cleanly takes its own time over it): from then on the
        # game has LIMIT to notice and end.
        session.server.send_signal(sig)
        session.server.wait(timeout=20)
        status, took = end_within(proc, None, LIMIT, what, floor=lambda: twin_killed_end(run))
        line = one_line(proc, what)
        if status != 1:
            raise AssertionError('%s: exit status %d (%r)' % (what, status, line))
        if 'display connection was lost' not in line or session.name not in line:
            raise AssertionError('%s: the line does not say the display %s was lost: %r'
                                 % (what, session.name, line))
        print('%s: status 1 in %.1f ms, %r' % (what, took * 1000, line))
    finally:
        session.close()


def twin_killed_end(run):
    """Seconds a game like the one of run, on a server of its own, takes to
    end when killed outright: what ending costs on this machine just now."""
    session = XSession()
    try:
        proc, _win = start_game(session, 1 + run)
        return killed_end(proc)
    finally:
        session.close()


def no_thread():
    """With a limit of one process for its user, the game thread cannot be made."""
    if os.geteuid() != 0:
        print('hostile_e2e: skipped: only root can run the game as another user with a process limit')
        return SKIP
    user = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups']
    try:
        subprocess.run(user + [MAZECHASE, '--version'], check=True, capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError) as e:
        print('hostile_e2e: skipped: the game cannot run as the unprivileged user 65534 here (%s)' % e)
        return SKIP
    session = XSession()
    try:
        # RLIMIT_NPROC counts the user's processes and threads: the game itself
        # is the one allowed.
        cmd = ['bash', '-c', 'ulimit -u 1 && exec "$@"', 'limit'] + user + [MAZECHASE, '--seed', '1']
        # A sanitized build's leak check runs on a thread of its own at exit,
        # which the limit forbids too; it is not what this test is about.
        env = dict(session.env)
        env['ASAN_OPTIONS'] = ':'.join(o for o in (env.get('ASAN_OPTIONS'), 'detect_leaks=0') if o)
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        status = wait_exact(proc, 20)
        line = one_line(proc, 'no thread')
        if status != 1 or 'game thread' not in line:
            raise AssertionError('no thread: exit status %d, %r' % (status, line))
        print('no thread: status 1, %r' % line)
    finally:
        session.close()
    return 0


def bare_server_starts(runs=30):
    """An X server with no other client resets whenever its last client
    leaves, the game's own start-up connections included; a start must still
    find the display every time. Nothing else may stay connected here, so the
    test looks at the process, not at the window."""
    bare = XSession(connect=False)
    env = bare.env
    try:
        for run in range(runs):
            proc = subprocess.Popen([MAZECHASE, '--seed', str(run)], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            # The game thread exists once the display has been found and the
            # window is on its way.
            deadline = time.monotonic() + 20
            while proc.poll() is None and time.monotonic() < deadline:
                if len(os.listdir('/proc/%d/task' % proc.pid)) >= 2:
                    break
                time.sleep(0.01)
            if proc.poll() is None:
                proc.terminate()
                status = wait_exact(proc)
                if status != 0:
                    raise AssertionError('start %d: SIGTERM ended the game with status %d' % (run + 1, status))
                continue
            raise AssertionError('start %d on a working display: status %d, %r'
                                 % (run + 1, proc.returncode, proc.stderr.read().decode(errors='replace')))
        print('%d starts on a bare X server: every one found its display' % runs)
    finally:
        bare.close()


def window_destroyed():
    """Another client destroys the game's window while the server lives on:
    the game ends as a close does, status 0 and nothing on stderr (never
    Xlib's own text about the failed request), in a window and in fullscreen."""
    for args in ([], ['--fullscreen']):
        what = 'the window destroyed from outside%s' % (' in fullscreen' if args else '')
        session = XSession()
        try:
            proc = subprocess.Popen([MAZECHASE, '--seed', '5'] + args, env=session.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            win = session.find_window('mazechase', proc.pid, proc=proc)
            session.xdotool('type', '--delay', '1', 'd')
            time.sleep(0.3)
            session.xdotool('windowclose', str(win.id))
            status = wait_exact(proc, 20)
            err = proc.stderr.read().decode(errors='replace')
            if status != 0 or err:
                raise AssertionError('%s: status %d, stderr %r' % (what, status, err))
            print('%s: status 0, nothing on stderr' % what)
        finally:
            session.close()


def few_descriptors():
    """Started under a low "ulimit -n", the game cannot connect to the display:
    one line that says so, status 1. With enough it opens its window."""
    session = XSession()
    # A sanitized build's leak check at exit needs descriptors of its own,
    # which the limit leaves none of; it is not what this test is about.
    env = dict(session.env)
    env['ASAN_OPTIONS'] = ':'.join(o for o in (env.get('ASAN_OPTIONS'), 'detect_leaks=0') if o)
    try:
        for limit in (4, 5):
            cmd = ['bash', '-c', 'ulimit -n %d && exec "$@"' % limit, 'limit', MAZECHASE, '--seed', '1']
            proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            status = wait_exact(proc, 20)
            line = one_line(proc, 'ulimit -n %d' % limit)
            if status != 1 or 'too few file descriptors' not in line or 'limit is %d' % limit not in line:
                raise AssertionError('ulimit -n %d: status %d, %r' % (limit, status, line))
            print('ulimit -n %d: status 1, %r' % (limit, line))
        proc = subprocess.Popen(['bash', '-c', 'ulimit -n 64 && exec "$@"', 'limit', MAZECHASE, '--seed', '1'],
                                env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        session.find_window('mazechase', proc.pid, proc=proc)
        proc.terminate()
        if wait_exact(proc) != 0:
            raise AssertionError('ulimit -n 64: the game did not run')
        print('ulimit -n 64: the window opens')
    finally:
        session.close()


SHOW_LIMIT_S = 15


def never_shown():
    """A window manager that takes every window and never maps it (one
    caught between starting and managing, or a broken one): the game gives up
    once its limit has passed, status 1 and one line that says why, rather
    than waiting for the map for good."""
    session = XSession()
    try:
        # Redirecting the root's structure requests makes this connection the
        # window manager: every map request of another client comes here, and
        # is left unanswered.
        session.dpy.screen().root.change_attributes(event_mask=X.SubstructureRedirectMask)
        session.dpy.sync()
        began = time.monotonic()
        proc = subprocess.Popen([MAZECHASE, '--seed', '1'], env=session.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        status = wait_exact(proc, SHOW_LIMIT_S * 4)
        took = time.monotonic() - began
        line = one_line(proc, 'a window never shown')
        if status != 1 or 'did not show it within %d s' % SHOW_LIMIT_S not in line:
            raise AssertionError('a window never shown: status %d, %r' % (status, line))
        if took < SHOW_LIMIT_S - 0.5:
            raise AssertionError('a window never shown: gave up after %.1f s, before its %d s' % (took, SHOW_LIMIT_S))
        print('a window never shown: status 1 after %.1f s, %r' % (took, line))
    finally:
        session.close()


def main():
    if sys.argv[1:] == ['display']:
        display_dies()
        return 0
    if sys.argv[1:] == ['threads']:
        return no_thread()
    if sys.argv[1:] == ['starts']:
        bare_server_starts()
        return 0
    if sys.argv[1:] == ['destroyed']:
        window_destroyed()
        return 0
    if sys.argv[1:] == ['descriptors']:
        few_descriptors()
        return 0
    if sys.argv[1:] == ['unmapped']:
        never_shown()
        return 0
    sys.exit('usage: hostile_e2e.py display|threads|starts|destroyed|descriptors|unmapped')


if __name__ == '__main__':
    sys.exit(main())
