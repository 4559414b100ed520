#!/usr/bin/python3
# xframe.py -- compares the game window's maze area with a frame mazesim wrote, item sparkles aside
#
#   xframe.py [--scale K] [--whole] WINDOW FRAME.png TRACE
#   xframe.py [--scale K] WINDOW FRAME.png
#
# TRACE is mazesim's trace of the same seed; its first game record gives the
# items whose sparkle pixels change from frame to frame and are left out.
# With it only the maze area is compared, or with --whole the whole frame,
# panel included; without it the whole window is compared with the whole
# frame. With --scale
# the window shows the frame at K times its size: every frame pixel must be a
# K x K block of one colour there, and the blocks are compared.
# Prints the number of differing pixels (and the first few); exits 0 when
# there are none.
import json
import sys

from Xlib import X, display

import pngread
from routes import sparkle_pixels

MAZE_W = 35 * 28 + 1  # the cell fills reach x = 980
MAZE_H = 30 * 28


def read_png(path):
    """The frame's size and its RGB rows as bytes."""
    try:
        width, height, rows = pngread.read_png(path)
    except ValueError as e:
        sys.exit(f"xframe: {e}")
    return width, height, [bytes(v for px in row for v in px) for row in rows]


def window_rgb(window_id, width, height):
    """The window's pixels as RGB rows, from the X server."""
    d = display.Display()
    win = d.create_resource_object("window", window_id)
    img = win.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    visual = None
    for depth in d.screen().allowed_depths:
        for v in depth.visuals:
            if v.visual_id == img.visual:
                visual = v
    if visual is None:
        visual = d.screen().allowed_depths[0].visuals[0]
    masks = (visual.red_mask, visual.green_mask, visual.blue_mask)
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    data, rows = img.data, []
    bpp = len(data) // (width * height)
    big = d.display.info.image_byte_order == X.MSBFirst
    for y in range(height):
        row = bytearray(width * 3)
        base = y * width * bpp
        for x in range(width):
            px = int.from_bytes(data[base + x * bpp : base + x * bpp + bpp], "big" if big else "little")
            for ch in range(3):
                row[x * 3 + ch] = (px & masks[ch]) >> shifts[ch]
        rows.append(bytes(row))
    return rows


def shrink(rows, width, height, k):
    """The k-times window rows shrunk back to width x height, or exits when a
    block is not of one colour."""
    out = []
    for y in range(height):
        base = rows[y * k]
        if any(rows[y * k + j] != base for j in range(1, k)):
            sys.exit(f"xframe: window rows {y * k} to {y * k + k - 1} differ")
        pixels = [base[x * 3 : x * 3 + 3] for x in range(width * k)]
        for x in range(width):
            if any(pixels[x * k + i] != pixels[x * k] for i in range(1, k)):
                sys.exit(f"xframe: the block of frame pixel ({x}, {y}) is not of one colour")
        out.append(b"".join(pixels[0::k][:width]))
    return out


def main():
    args = sys.argv[1:]
    k = 1
    if args[:1] == ["--scale"] and len(args) > 1:
        k = int(args[1])
        args = args[2:]
    whole = args[:1] == ["--whole"]
    if whole:
        args = args[1:]
    if len(args) not in (2, 3):
        sys.exit("usage: xframe.py [--scale K] [--whole] WINDOW FRAME.png [TRACE]")
    sys.argv[1:] = args
    width, height, frame = read_png(sys.argv[2])
    shown = window_rgb(int(sys.argv[1], 0), width * k, height * k)
    if k > 1:
        shown = shrink(shown, width, height, k)
    skip = set()
    area_w, area_h = width, height
    if len(sys.argv) == 4:
        with open(sys.argv[3]) as f:
            game = next(r for r in map(json.loads, f) if r.get("type") == "game")
        skip = sparkle_pixels(game)
        if not whole:
            area_w, area_h = MAZE_W, min(MAZE_H, height)
    differ = []
    for y in range(area_h):
        a, b = frame[y], shown[y]
        if a[: area_w * 3] == b[: area_w * 3]:
            continue
        for x in range(area_w):
            if a[x * 3 : x * 3 + 3] != b[x * 3 : x * 3 + 3] and (x, y) not in skip:
                differ.append((x, y, a[x * 3 : x * 3 + 3].hex(), b[x * 3 : x * 3 + 3].hex()))
    print(len(differ))
    for x, y, want, got in differ[:10]:
        print(f"  ({x}, {y}): frame {want}, window {got}")
    sys.exit(0 if not differ else 1)


main()
