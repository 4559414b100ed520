# apngread.py -- a small animated-PNG reader for the tests: palette or RGB frames, regions, blending, delays
import struct
import zlib

from pngread import unfilter_line


def add_bytes(a, b):
    """a + b byte by byte, modulo 256 (whole rows at once, as big numbers)."""
    n = len(a)
    x, y = int.from_bytes(a, 'big'), int.from_bytes(b, 'big')
    low = int.from_bytes(b'\x7f' * n, 'big')
    return ((((x & low) + (y & low)) ^ ((x ^ y) & ~low)) & ((1 << (8 * n)) - 1)).to_bytes(n, 'big')


def unfilter(raw, w, h, bpp):
    """The rows of a filtered image of h rows of w * bpp bytes."""
    stride = w * bpp
    prev = bytes(stride)
    rows = []
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        if f == 2:
            line = add_bytes(line, prev)
        elif f in (1, 3, 4):
            line = bytes(unfilter_line(f, bytearray(line), prev, bpp))
        elif f != 0:
            raise ValueError('filter type %d' % f)
        rows.append(line)
        prev = line
    return rows


def interleave(r, g, b):
    out = bytearray(3 * len(r))
    out[0::3], out[1::3], out[2::3] = r, g, b
    return bytes(out)


def chunks(data):
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos = 8
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if zlib.crc32(data[pos + 4:pos + 8 + n]) != struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])[0]:
            raise ValueError('bad CRC in %r' % kind)
        yield kind, body
        pos += 12 + n


def read_apng(path):
    """(width, height, frames, plays): frames a list of (delay_ms, rows), each
    the whole canvas after the frame as rows of bytes (r, g, b, r, g, b, ...)."""
    data = open(path, 'rb').read()
    w = h = ctype = 0
    palette, alpha = [], {}
    controls, pieces, plays, declared = [], [], 0, None
    for kind, body in chunks(data):
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
            if depth != 8 or ctype not in (2, 3):
                raise ValueError('only 8-bit RGB or palette')
        elif kind == b'acTL':
            declared, plays = struct.unpack('>II', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'tRNS':
            alpha = {i: a for i, a in enumerate(body)}
        elif kind == b'fcTL':
            controls.append(struct.unpack('>IIIIIHHBB', body))
            pieces.append(b'')
        elif kind == b'IDAT':
            pieces[-1] += body
        elif kind == b'fdAT':
            pieces[-1] += body[4:]
    if declared != len(controls):
        raise ValueError('acTL says %r frames, the file holds %d' % (declared, len(controls)))
    sequence = [c[0] for c in controls]
    canvas = [bytes(w * 3) for _ in range(h)]
    tables = [bytes(palette[i][k] if i < len(palette) else 0 for i in range(256)) for k in range(3)]
    clear = bytes(0xFF if alpha.get(i, 255) == 0 else 0 for i in range(256))
    frames = []
    for (seq, fw, fh, fx, fy, num, den, dispose, blend), piece in zip(controls, pieces):
        if fx + fw > w or fy + fh > h or dispose != 0:
            raise ValueError('frame %d: region or dispose op not handled' % seq)
        rows = unfilter(zlib.decompress(piece), fw, fh, 1 if ctype == 3 else 3)
        for y, line in enumerate(rows):
            old = canvas[fy + y]
            if ctype == 3:
                mask = line.translate(clear) if blend == 1 else bytes(fw)
                if mask.count(0) == 0:
                    continue  # all transparent
                new = interleave(*(line.translate(t) for t in tables))
                m = int.from_bytes(interleave(mask, mask, mask), 'big')
                part = old[3 * fx:3 * (fx + fw)]
                n = 3 * fw
                mixed = (int.from_bytes(part, 'big') & m) | (int.from_bytes(new, 'big') & ~m & ((1 << (8 * n)) - 1))
                new = mixed.to_bytes(n, 'big')
            else:
                new = line
            canvas[fy + y] = old[:3 * fx] + new + old[3 * (fx + fw):]
        delay = num * 1000 // (den or 100)
        frames.append((delay, list(canvas)))
    if sequence != sorted(sequence):
        raise ValueError('sequence numbers out of order')
    return w, h, frames, plays
