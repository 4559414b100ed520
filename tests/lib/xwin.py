#!/usr/bin/python3
# xwin.py -- what the window test does to a window as a user and a window manager would
#
#   xwin.py lit WINDOW      prints how many of the window's pixels are not black
#   xwin.py close WINDOW    sends WM_DELETE_WINDOW, as a window manager's close box does
#   xwin.py sizes WINDOW    prints the smallest and largest size the window allows: "w h w h"
import sys

from Xlib import X, display, protocol


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("lit", "close", "sizes"):
        sys.exit("usage: xwin.py lit|close|sizes WINDOW")
    d = display.Display()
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
    win.send_event(event, event_mask=X.NoEventMask)
    d.flush()


main()
