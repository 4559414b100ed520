# xsession.py -- the one private X server of the real-window tests: start it (with a window manager if asked), find a window, grab it, close it
#
#   xsession.py start [WIDTH HEIGHT]   starts an Xvfb for a shell test (tests/lib/xvfb.sh),
#                                      prints its display and process id, and leaves it running
import os
import subprocess
import sys
import time

from Xlib import X, Xatom, display, protocol

from harness import Fail, wait_for


def start_server(width=1280, height=1024):
    """An Xvfb of width x height x 24 on the first free display, chosen by the
    server: (its Popen, the display name, e.g. ':3')."""
    r, w = os.pipe()
    server = subprocess.Popen(
        ['Xvfb', '-displayfd', str(w), '-screen', '0', '%dx%dx24' % (width, height), '-nolisten', 'tcp'],
        pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b''
    try:
        # The server writes its display number once it accepts connections.
        deadline = time.monotonic() + 20
        while not number.endswith(b'\n'):
            if time.monotonic() > deadline:
                raise RuntimeError('Xvfb did not start')
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError('Xvfb exited')
            number += chunk
    except BaseException:
        server.kill()
        server.wait()
        raise
    finally:
        os.close(r)
    return server, ':' + number.decode().strip()


def client_env(name):
    """The environment of a program shown on display name: SDL on X11, no sound."""
    env = dict(os.environ, DISPLAY=name, SDL_VIDEODRIVER='x11', SDL_AUDIODRIVER='dummy')
    env.pop('XAUTHORITY', None)
    return env


class XSession:
    """An Xvfb server of its own (display number chosen by the server). With
    wm, openbox manages it (a title bar, a work area, fullscreen on request,
    as on a desktop). With connect=False this process holds no connection to
    it (a server with no client resets whenever its last client leaves)."""

    def __init__(self, width=1280, height=1024, wm=False, connect=True):
        self.width, self.height = width, height
        self.server, self.name = start_server(width, height)
        self.env = client_env(self.name)
        self.dpy = self.wm = None
        try:
            if connect or wm:
                self.dpy = display.Display(self.name)
                # Interned now: a close, which is timed, is then one request with no reply to wait for.
                self.wm_protocols = self.dpy.intern_atom('WM_PROTOCOLS')
                self.wm_delete_window = self.dpy.intern_atom('WM_DELETE_WINDOW')
            if wm:
                self._start_wm()
            if not connect and self.dpy is not None:
                self.dpy.close()
                self.dpy = None
        except BaseException:
            self.close()
            raise

    def _start_wm(self):
        self.wm = subprocess.Popen(['openbox', '--sm-disable'], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        root = self.dpy.screen().root
        check = self.dpy.intern_atom('_NET_SUPPORTING_WM_CHECK')
        wait_for(lambda: self.wm.poll() is not None or root.get_full_property(check, Xatom.WINDOW) is not None, 20)
        if self.wm.poll() is not None or root.get_full_property(check, Xatom.WINDOW) is None:
            raise Fail('openbox did not start')
        # openbox names itself before it manages windows, and a map asked for
        # in between can be lost: that window stays unmapped for good, its
        # program waiting for the map. openbox is ready once it has mapped a
        # window of ours; one it lost is replaced by another.
        def mapped_probe():
            probe = root.create_window(0, 0, 16, 16, 0, self.dpy.screen().root_depth)
            probe.map()
            self.dpy.flush()
            shown = wait_for(lambda: probe.get_attributes().map_state == X.IsViewable, 1, poll=0.02)
            probe.destroy()
            self.dpy.sync()
            return shown
        if not wait_for(mapped_probe, 20, poll=0):
            raise Fail('openbox mapped no window within 20 s')

    def close(self):
        if self.wm is not None:
            self.wm.terminate()
            self.wm.wait(timeout=10)
        try:
            if self.dpy is not None:
                self.dpy.close()
        except Exception:
            pass
        self.server.terminate()
        self.server.wait(timeout=10)

    def find_window(self, title, pid, timeout=20.0, proc=None):
        """The mapped window named title of process pid (a closed game's
        window can linger for a moment, and its id be used again). Waits
        patiently (a start on a loaded machine can take many seconds), but
        gives up at once when proc, the Popen of pid if given, has ended."""
        found = wait_for(lambda: self._search(self.dpy.screen().root, title, pid) or
                         (proc is not None and proc.poll() is not None), timeout)
        if found is True or not found:
            raise RuntimeError('no window named %r%s' % (
                title, '' if proc is None or proc.poll() is None else ' (exit status %d)' % proc.returncode))
        return found

    def describe(self, pid):
        """What a test that found no window reports: the named windows on the
        server (name, _NET_WM_PID, map state, size, two levels deep) and
        where each thread of process pid is (state and kernel wait)."""
        lines = []
        pid_atom = self.dpy.intern_atom('_NET_WM_PID')

        def walk(win, depth):
            try:
                children = win.query_tree().children
            except Exception:
                return
            for child in children:
                try:
                    prop = child.get_full_property(pid_atom, Xatom.CARDINAL)
                    g, a = child.get_geometry(), child.get_attributes()
                    if prop or child.get_wm_name():
                        lines.append('%swindow %#x %r pid %s map state %d %dx%d' % (
                            '  ' * depth, child.id, child.get_wm_name(), prop.value[0] if prop else None,
                            a.map_state, g.width, g.height))
                except Exception:
                    continue
                if depth < 1:
                    walk(child, depth + 1)
        walk(self.dpy.screen().root, 0)
        try:
            for tid in sorted(os.listdir('/proc/%d/task' % pid), key=int):
                base = '/proc/%d/task/%s/' % (pid, tid)
                with open(base + 'comm') as f, open(base + 'stat') as g, open(base + 'wchan') as h:
                    lines.append('thread %s %s: state %s, waiting in %s' % (
                        tid, f.read().strip(), g.read().rsplit(')', 1)[1].split()[0], h.read().strip() or '-'))
        except OSError as e:
            lines.append('process %d: %s' % (pid, e))
        return '\n'.join(lines)

    def _search(self, win, title, pid):
        try:
            name = win.get_wm_name()
            attrs = win.get_attributes()
            owner = None
            if name == title:
                prop = win.get_full_property(self.dpy.intern_atom('_NET_WM_PID'), Xatom.CARDINAL)
                owner = prop.value[0] if prop else None
        except Exception:
            return None
        if name == title and owner == pid and attrs.map_state == X.IsViewable:
            return win
        try:
            children = win.query_tree().children
        except Exception:
            return None
        for child in children:
            hit = self._search(child, title, pid)
            if hit is not None:
                return hit
        return None

    def icon(self, win):
        """The window's _NET_WM_ICON as (width, height, ARGB values), or None."""
        prop = win.get_full_property(self.dpy.intern_atom('_NET_WM_ICON'), Xatom.CARDINAL)
        if not prop or len(prop.value) < 2:
            return None
        w, h = prop.value[0], prop.value[1]
        return w, h, list(prop.value[2:2 + w * h])

    def grab(self, win):
        """The window's pixels as rows[y][x] = (r, g, b)."""
        geo = win.get_geometry()
        img = win.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF)
        data = img.data
        stride = len(data) // geo.height
        rows = []
        for y in range(geo.height):
            line = data[y * stride:y * stride + geo.width * 4]
            rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x]) for x in range(geo.width)])
        return rows

    def grab_raw(self, win):
        """(width, height, stride, bytes in B, G, R, X order): cheap enough to poll."""
        geo = win.get_geometry()
        img = win.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF)
        return geo.width, geo.height, len(img.data) // geo.height, img.data

    def delete_window(self, win):
        """Asks the window to close, as a window manager's close button does."""
        event = protocol.event.ClientMessage(window=win, client_type=self.wm_protocols,
                                             data=(32, [self.wm_delete_window, X.CurrentTime, 0, 0, 0]))
        win.send_event(event, event_mask=X.NoEventMask)
        self.dpy.flush()

    def xdotool(self, *args):
        subprocess.run(['xdotool'] + list(args), env=self.env, check=True, timeout=60)


def count_colour(raw, rgb, box):
    """Pixels of colour rgb inside box (x0, y0, x1, y1), end-exclusive, in a grab_raw result."""
    width, height, stride, data = raw
    x0, y0, x1, y1 = box
    want = bytes((rgb[2], rgb[1], rgb[0]))
    n = 0
    for y in range(max(0, y0), min(height, y1)):
        line = data[y * stride:y * stride + width * 4]
        for x in range(max(0, x0), min(width, x1)):
            if line[4 * x:4 * x + 3] == want:
                n += 1
    return n


def main():
    if len(sys.argv) not in (2, 4) or sys.argv[1] != 'start':
        sys.exit('usage: xsession.py start [WIDTH HEIGHT]')
    size = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) == 4 else (1280, 1024)
    server, name = start_server(*size)
    print(name, server.pid, flush=True)


if __name__ == '__main__':
    main()
