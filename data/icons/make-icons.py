#!/usr/bin/env python3
"""Render the mimoza-filename icon: a cluster of shaded red and teal balls.

Writes mimoza-filename-{48,32,16}.xpm (kept in git as the reviewable source)
and matching 4-bit indexed PNGs, for the freedesktop hicolor theme and
compiled into the program through icons.qrc as its window icons.  Every size uses the same fixed palette of
13 opaque colours plus transparency, so each image fits in 4 bits per pixel.

The 64, 128 and 256 pixel PNGs that software centres ask for are the 48 pixel
picture enlarged 1, 2 and 4 times, each pixel a square block, and centred
with a margin: no new pixels are invented and nothing is blurred, and the
balls fill the same three quarters of every large icon.

Standard library only and fully deterministic, so the committed files can be
regenerated and compared:

    python3 make-icons.py            # rewrite the files next to this script
    python3 make-icons.py --check    # exit 1 if the committed files are stale
    python3 make-icons.py --outdir D # write somewhere else
"""

import argparse
import math
import os
import struct
import sys
import zlib

# Shades run from the rim/outline colour (0) to the lit side (5).  The same
# ramp is used for every size, so the small icons read as the large one.
RED = ["#4A0A14", "#8A1424", "#B81E2C", "#DC3438", "#F0645A", "#FAA496"]
TEAL = ["#06373A", "#0C6266", "#13878A", "#1DAEAA", "#45CDC2", "#98E8DE"]
HIGHLIGHT = "#FFFFFF"

# One character per colour; the XPM stays readable: digits are red, letters
# are teal, 'w' is the specular highlight and a space is transparent.
RED_KEYS = "012345"
TEAL_KEYS = "abcdef"
HIGHLIGHT_KEY = "w"
TRANSPARENT_KEY = " "

PALETTE = (
    [(k, c, "red-%d" % i) for i, (k, c) in enumerate(zip(RED_KEYS, RED))]
    + [(k, c, "teal-%d" % i) for i, (k, c) in enumerate(zip(TEAL_KEYS, TEAL))]
    + [(HIGHLIGHT_KEY, HIGHLIGHT, "highlight")]
)
assert len(PALETTE) <= 15  # plus transparency: 4 bits per pixel

# The cluster, in units of the icon's width: (x, y, radius, hue).  Listed
# back to front: depth is the list order rather than a z-buffer, so which
# ball covers which stays the same at every size.
BALLS = [
    (0.30, 0.25, 0.190, "red"),
    (0.72, 0.27, 0.200, "teal"),
    (0.22, 0.64, 0.195, "teal"),
    (0.79, 0.68, 0.190, "red"),
    (0.55, 0.80, 0.175, "teal"),
    (0.48, 0.48, 0.215, "red"),
]

# At 16px six balls would be little more than their outlines; four balls of
# eight pixels, centred on pixel corners so each is a clean pixel circle,
# keep the red/teal alternation legible.
BALLS_SMALL = [
    (5 / 16, 5 / 16, 4 / 16, "red"),
    (11 / 16, 5 / 16, 4 / 16, "teal"),
    (5 / 16, 11 / 16, 4 / 16, "teal"),
    (11 / 16, 11 / 16, 4 / 16, "red"),
]

LIGHT = (-0.45, -0.60, 0.66)  # from the upper left, towards the viewer
SUBSAMPLES = 8  # per axis, per pixel


def _normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def _half_vector():
    """Blinn-Phong half vector between the light and a viewer on +z."""
    lx, ly, lz = _normalise(LIGHT)
    return _normalise((lx, ly, lz + 1.0))


def shade_at(nx, ny):
    """Continuous shade 0..5 of a unit-sphere point; the sheen pushes the
    lit side to the lightest shade, the glint itself is placed later."""
    nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
    lx, ly, lz = _normalise(LIGHT)
    diffuse = max(0.0, nx * lx + ny * ly + nz * lz)
    hx, hy, hz = _half_vector()
    specular = max(0.0, nx * hx + ny * hy + nz * hz) ** 90
    # Darken towards the silhouette so each ball keeps a visible rim.
    rim = min(1.0, nz * 2.2)
    value = (0.18 + 0.82 * diffuse) * (0.35 + 0.65 * rim)
    return value * 5.0 + specular * 4.0


def render(size, balls):
    """Return a size x size grid of palette keys."""
    n = SUBSAMPLES
    owner = [[-1] * size for _ in range(size)]
    shade = [[0.0] * size for _ in range(size)]
    for py in range(size):
        for px in range(size):
            hits = [0] * len(balls)
            total = [0.0] * len(balls)
            covered = 0
            for sy in range(n):
                y = (py + (sy + 0.5) / n) / size
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    top = -1
                    for i, (bx, by, br, _) in enumerate(balls):
                        if (x - bx) ** 2 + (y - by) ** 2 < br * br:
                            top = i
                    if top < 0:
                        continue
                    bx, by, br, _ = balls[top]
                    covered += 1
                    hits[top] += 1
                    total[top] += shade_at((x - bx) / br, (y - by) / br)
            if covered * 2 < n * n:
                continue  # mostly background: leave transparent
            best = max(range(len(balls)), key=lambda i: (hits[i], i))
            owner[py][px] = best
            shade[py][px] = total[best] / hits[best]

    # Drop one-pixel spurs on the silhouette: where two circles meet, the
    # coverage threshold can leave a lone pixel sticking out of the outline.
    changed = True
    while changed:
        changed = False
        for py in range(size):
            for px in range(size):
                if owner[py][px] < 0:
                    continue
                solid = sum(
                    1
                    for qx, qy in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1))
                    if 0 <= qx < size and 0 <= qy < size and owner[qy][qx] >= 0
                )
                if solid <= 1:
                    owner[py][px] = -1
                    changed = True

    grid = [[TRANSPARENT_KEY] * size for _ in range(size)]
    for py in range(size):
        for px in range(size):
            b = owner[py][px]
            if b < 0:
                continue
            hue = balls[b][3]
            keys = RED_KEYS if hue == "red" else TEAL_KEYS
            # A pixel is drawn in the outline shade where it touches the
            # background or a ball that sits in front of it, so overlapping
            # balls stay separate even when they share a hue.
            edge = False
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                qx, qy = px + dx, py + dy
                if not (0 <= qx < size and 0 <= qy < size):
                    edge = True
                    continue
                o = owner[qy][qx]
                if o < 0 or o > b:
                    edge = True
            if edge:
                grid[py][px] = keys[0]
            else:
                level = int(round(shade[py][px]))
                grid[py][px] = keys[max(1, min(5, level))]

    # The specular glint is placed rather than thresholded: a threshold gives
    # each ball a differently shaped blob depending on where its centre falls
    # in the pixel grid.  Larger balls get a 2x2 glint, small ones a pixel.
    hx, hy, _ = _half_vector()
    for b, (bx, by, br, _) in enumerate(balls):
        gx, gy = (bx + hx * br) * size, (by + hy * br) * size
        if br * size >= 5.5:
            x0, y0 = int(round(gx)) - 1, int(round(gy)) - 1
            spots = [(x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)]
        else:
            spots = [(int(gx), int(gy))]
        for x, y in spots:
            if owner[y][x] == b and grid[y][x] not in (RED_KEYS[0], TEAL_KEYS[0]):
                grid[y][x] = HIGHLIGHT_KEY
    return grid


# Per-size pixel touch-ups applied after rendering: (x, y, key), for spots
# where the renderer's rounding leaves a small icon looking uneven.
TOUCH_UPS = {}


def build(size):
    grid = render(size, BALLS_SMALL if size <= 16 else BALLS)
    for x, y, key in TOUCH_UPS.get(size, []):
        grid[y][x] = key
    return grid


def to_xpm(size, grid):
    name = "mimoza_filename_%d_xpm" % size
    used = {k for row in grid for k in row}
    entries = [(TRANSPARENT_KEY, "None", "transparent")] + PALETTE
    entries = [e for e in entries if e[0] in used]
    lines = [
        "/* XPM */",
        "static const char *%s[] = {" % name,
        '"%d %d %d 1",' % (size, size, len(entries)),
    ]
    for key, colour, sym in entries:
        lines.append('"%s c %s s %s",' % (key, colour, sym))
    for i, row in enumerate(grid):
        lines.append('"%s"%s' % ("".join(row), "," if i + 1 < size else ""))
    lines.append("};")
    return "\n".join(lines) + "\n"


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def to_png(size, grid):
    """4-bit indexed PNG; index 0 is the transparent background."""
    entries = [(TRANSPARENT_KEY, "#000000")] + [(k, c) for k, c, _ in PALETTE]
    index = {k: i for i, (k, _) in enumerate(entries)}
    plte = b"".join(bytes.fromhex(c[1:]) for _, c in entries)
    trns = b"\x00"  # only entry 0 is transparent; the rest default to opaque
    raw = bytearray()
    for row in grid:
        raw.append(0)  # filter: none
        idx = [index[k] for k in row] + [0]
        for i in range(0, size, 2):
            raw.append((idx[i] << 4) | idx[i + 1])
    ihdr = struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + _chunk(b"IHDR", ihdr)
        + _chunk(b"PLTE", plte)
        + _chunk(b"tRNS", trns)
        + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + _chunk(b"IEND", b"")
    )


def png_pixels(data):
    """Header and decompressed image data, to compare PNGs independently of
    the zlib version that compressed them."""
    pos, header, idat = 8, [], b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            header.append((kind, body))
        pos += 12 + length
    return header, zlib.decompress(idat)


def enlarge(grid, size):
    """The grid scaled by the whole factor size // 64 (each pixel becomes a
    square block) and centred on a transparent size x size canvas."""
    factor = size // 64
    inner = len(grid) * factor
    margin = (size - inner) // 2
    assert factor >= 1 and inner + 2 * margin == size
    canvas = [[TRANSPARENT_KEY] * size for _ in range(size)]
    for y in range(inner):
        row = grid[y // factor]
        for x in range(inner):
            canvas[margin + y][margin + x] = row[x // factor]
    return canvas


def png_indices(data):
    """Rows of palette indices of a 4-bit indexed PNG written by to_png."""
    header, raw = png_pixels(data)
    size = struct.unpack(">I", dict(header)[b"IHDR"][:4])[0]
    stride = 1 + (size + 1) // 2
    rows = []
    for y in range(size):
        line = raw[y * stride + 1:(y + 1) * stride]
        rows.append([(line[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(size)])
    return rows


def enlargement_faults(small, large):
    """Where the large icon is not the small one in whole blocks: a list of
    texts, empty when every block repeats its pixel and the margin is clear."""
    factor = len(large) // 64
    margin = (len(large) - len(small) * factor) // 2
    faults = []
    for y, row in enumerate(large):
        for x, value in enumerate(row):
            sy, sx = (y - margin) // factor, (x - margin) // factor
            inside = 0 <= y - margin < len(small) * factor and 0 <= x - margin < len(small) * factor
            want = small[sy][sx] if inside else 0
            if value != want:
                faults.append("(%d,%d) is %d, want %d" % (x, y, value, want))
    return faults


SIZES = (48, 32, 16)
LARGE_SIZES = (64, 128, 256)


def outputs():
    for size in SIZES:
        grid = build(size)
        yield "mimoza-filename-%d.xpm" % size, to_xpm(size, grid).encode("ascii")
        yield "mimoza-filename-%d.png" % size, to_png(size, grid)
    base = build(48)
    for size in LARGE_SIZES:
        yield "mimoza-filename-%d.png" % size, to_png(size, enlarge(base, size))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--outdir", default=here)
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in --outdir instead of writing")
    args = parser.parse_args()

    stale = []
    for name, data in outputs():
        path = os.path.join(args.outdir, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    old = f.read()
            except OSError:
                stale.append(name)
                continue
            same = (png_pixels(old) == png_pixels(data)) if name.endswith(".png") else old == data
            if not same:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("out of date, rerun make-icons.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    if args.check:
        # Also on the files themselves, whatever the generator above says:
        # a large icon is the 48 pixel picture in whole blocks, nothing more.
        def read(size):
            with open(os.path.join(args.outdir, "mimoza-filename-%d.png" % size), "rb") as f:
                return png_indices(f.read())

        small = read(48)
        for size in LARGE_SIZES:
            faults = enlargement_faults(small, read(size))
            if faults:
                print("mimoza-filename-%d.png is not the 48 pixel icon enlarged: %s"
                      % (size, "; ".join(faults[:5])), file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
