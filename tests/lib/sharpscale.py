# sharpscale.py -- what a window showing a frame at any size must hold: the sharp filter, worked out here on its own
#
# At 1x and above each window pixel is the mean of the frame pixels it
# covers (the area of each under the window pixel, in floating point); below
# 1x it is the bilinear mix at its centre. The game's filter computes the
# same in fixed point, so a window may differ from this by its rounding.


def taps(src, dst):
    """[(first, second, weight of second)] for each of dst window pixels
    showing src frame pixels."""
    out = []
    s = dst / src
    for o in range(dst):
        if dst >= src:
            a, b = o / s, (o + 1) / s
            i = int(a)
            edge = i + 1
            w = (b - edge) * s if b > edge + 1e-12 else 0.0
        else:
            v = (o + 0.5) / s - 0.5
            if v <= 0:
                i, w = 0, 0.0
            else:
                i = int(v)
                w = v - i
        if i >= src - 1:
            i, w = src - 1, 0.0
        out.append((i, min(i + 1, src - 1), w))
    return out


class Scaled:
    """The frame rows (lists of (r, g, b)) as shown at dst_w x dst_h."""

    def __init__(self, rows, dst_w, dst_h):
        self.rows = rows
        self.tx = taps(len(rows[0]), dst_w)
        self.ty = taps(len(rows), dst_h)

    def pixel(self, x, y):
        i0, i1, wx = self.tx[x]
        j0, j1, wy = self.ty[y]
        r0, r1 = self.rows[j0], self.rows[j1]
        return tuple((r0[i0][c] * (1 - wx) + r0[i1][c] * wx) * (1 - wy) +
                     (r1[i0][c] * (1 - wx) + r1[i1][c] * wx) * wy for c in range(3))

    def sources(self, x, y):
        """The frame pixels (x, y) that window pixel (x, y) reads."""
        i0, i1, _ = self.tx[x]
        j0, j1, _ = self.ty[y]
        return {(i0, j0), (i1, j0), (i0, j1), (i1, j1)}


def differing(got, scaled, box, skip=(), step=1, tol=3):
    """The window pixels of box = (x, y, w, h) (got(x, y) gives (r, g, b) at
    picture coordinates) farther than tol from the scaled frame in some
    channel, those that read a frame pixel in skip aside: [(x, y, got, want)]."""
    bad = []
    bx, by, bw, bh = box
    for y in range(by, by + bh, step):
        for x in range(bx, bx + bw, step):
            if skip and scaled.sources(x, y) & skip:
                continue
            want = scaled.pixel(x, y)
            have = got(x, y)
            if any(abs(h - w) > tol for h, w in zip(have, want)):
                bad.append((x, y, have, tuple(round(v) for v in want)))
    return bad
