#!/usr/bin/python3
# xwin.py -- what the window test does to a window as a user and a window manager would
#
#   xwin.py find PID NAME [any]  waits for the window named NAME of process PID (viewable,
#                                or with "any" in whatever map state) and prints its id
#   xwin.py lit WINDOW           prints how many of the window's pixels are not black
#   xwin.py close WINDOW         sends WM_DELETE_WINDOW, as a window manager's close box does,
#                                and prints the wall clock (ns since the epoch) it was sent at
#   xwin.py sizes WINDOW         prints the smallest and largest size the window allows: "w h w h"
import sys
import time

from Xlib import X, Xatom, display, error, protocol

from harness import wait_for


def find(d, pid, name, viewable, timeout=20.0):
    """The top-level window named name whose _NET_WM_PID is pid. Every
    candidate is checked by its own properties: a search tool's answer can
    name another window (the root, or a window of a process that just ended)."""
    pid_atom = d.intern_atom("_NET_WM_PID")

    def search():
        for win in d.screen().root.query_tree().children:
            try:
                prop = win.get_full_property(pid_atom, Xatom.CARDINAL)
                if not prop or prop.value[0] != pid or win.get_wm_name() != name:
                    continue
                if viewable and win.get_attributes().map_state != X.IsViewable:
                    continue
            except error.XError:
                continue  # a window that went away while we looked
            return win.id
        return None
    found = wait_for(search, timeout, poll=0.01)
    if found is None:
        sys.exit("xwin.py: no window named %r of process %d" % (name, pid))
    return found


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("find", "lit", "close", "sizes"):
        sys.exit("usage: xwin.py find PID NAME [any] | lit|close|sizes WINDOW")
    d = display.Display()
    if sys.argv[1] == "find":
        print(find(d, int(sys.argv[2]), sys.argv[3], sys.argv[4:] != ["any"]))
        return
    win = d.create_resource_object("window", int(sys.argv[2], 0))
    if sys.argv[1] == "lit":
        g = win.get_geometry()
        data = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        lit = sum(1 for i in range(0, len(data), 4) if data[i] | data[i + 1] | data[i + 2])
        print(lit)
        return
    if sys.argv[1] == "sizes":
        hints = win.get_wm_normal_hints()
        print(hints.min_width, hints.min_height, hints.max_width, hints.max_height)
        return
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
    )
    sent = time.time_ns()
    win.send_event(event, event_mask=X.NoEventMask)
    d.sync()  # the request has reached the server, and no error came back
    print(sent)


main()
