# xsession.py -- a private X server for the real-window tests: start it, find a window, grab it, close it
import os
import subprocess
import time

from Xlib import X, Xatom, display, protocol


class XSession:
    """An Xvfb server of its own (display number chosen by the server)."""

    def __init__(self, width=1280, height=1024):
        r, w = os.pipe()
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(w), '-screen', '0', '%dx%dx24' % (width, height), '-nolisten', 'tcp'],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b''
        deadline = time.time() + 20
        while not number.endswith(b'\n'):
            if time.time() > deadline:
                raise RuntimeError('Xvfb did not start')
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError('Xvfb exited')
            number += chunk
        os.close(r)
        self.name = ':' + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name, SDL_VIDEODRIVER='x11', SDL_AUDIODRIVER='dummy')
        self.env.pop('XAUTHORITY', None)
        self.dpy = display.Display(self.name)
        # Interned now: a close, which is timed, is then one request with no reply to wait for.
        self.wm_protocols = self.dpy.intern_atom('WM_PROTOCOLS')
        self.wm_delete_window = self.dpy.intern_atom('WM_DELETE_WINDOW')

    def close(self):
        try:
            self.dpy.close()
        except Exception:
            pass
        self.server.terminate()
        self.server.wait(timeout=10)

    def find_window(self, title, pid, timeout=10.0):
        """The mapped window named title of process pid (a closed game's
        window can linger for a moment, and its id be used again)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self._search(self.dpy.screen().root, title, pid)
            if found is not None:
                return found
            time.sleep(0.05)
        raise RuntimeError('no window named %r' % title)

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
