#!/usr/bin/env python3
"""Draws the program's artwork: icon.png (256 x 256), logo.png (153 x 75) and
logo@2x.png (306 x 150, the same logo drawn for screens at 200 %).

Only the standard library is used (zlib and struct for the PNG container), so
the images can be redrawn on any machine: python3 res/make_art.py [outdir].
The shapes are simple geometry (discs, rings, arcs, strokes) rendered with
4 x 4 supersampling for smooth edges; both images keep an alpha channel.
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis


# --------------------------------------------------------------- PNG output
def write_png(path, width, height, rgba_rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ------------------------------------------------------------------ shapes
# Each shape answers inside(x, y) for a point and gives a bounding box, so the
# renderer only tests the samples that can be covered.
class Disc:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.box = (cx - r, cy - r, cx + r, cy + r)

    def inside(self, x, y):
        return (x - self.cx) ** 2 + (y - self.cy) ** 2 <= self.r ** 2


class Arc:
    """A stroke of width w along a circle of radius r (or an ellipse with ry),
    from angle a0 to a1 in degrees, counter-clockwise with y pointing up, and
    with round caps."""

    def __init__(self, cx, cy, r, w, a0=0.0, a1=360.0, ry=None):
        self.cx, self.cy, self.r, self.w = cx, cy, r, w
        self.ry = ry if ry is not None else r
        self.a0, self.a1 = a0 % 360.0, a1 % 360.0
        self.full = abs(a1 - a0) >= 360.0
        R = max(r, self.ry) + w
        self.box = (cx - R, cy - R, cx + R, cy + R)
        self.caps = []
        if not self.full:
            for a in (a0, a1):
                t = math.radians(a)
                self.caps.append(Disc(cx + r * math.cos(t), cy - self.ry * math.sin(t), w / 2))

    def inside(self, x, y):
        dx, dy = (x - self.cx) / self.r, (self.cy - y) / self.ry
        d = math.hypot(dx, dy)
        # distance to the ellipse, measured roughly in pixels along the radius
        scale = math.hypot(dx * self.r, dy * self.ry) / d if d > 0 else self.r
        if abs(d - 1.0) * scale <= self.w / 2:
            if self.full:
                return True
            a = math.degrees(math.atan2(dy, dx)) % 360.0
            if self.a0 <= self.a1:
                if self.a0 <= a <= self.a1:
                    return True
            elif a >= self.a0 or a <= self.a1:
                return True
        return any(c.inside(x, y) for c in self.caps)


class Stroke:
    """A straight stroke from (x0, y0) to (x1, y1), width w, round caps."""

    def __init__(self, x0, y0, x1, y1, w):
        self.p = (x0, y0, x1, y1)
        self.w = w
        self.box = (min(x0, x1) - w, min(y0, y1) - w, max(x0, x1) + w, max(y0, y1) + w)

    def inside(self, x, y):
        x0, y0, x1, y1 = self.p
        vx, vy = x1 - x0, y1 - y0
        L = vx * vx + vy * vy
        t = 0.0 if L == 0 else max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / L))
        px, py = x0 + t * vx, y0 + t * vy
        return (x - px) ** 2 + (y - py) ** 2 <= (self.w / 2) ** 2


class RoundRect:
    def __init__(self, x0, y0, x1, y1, rad):
        self.q = (x0, y0, x1, y1, rad)
        self.box = (x0, y0, x1, y1)

    def inside(self, x, y):
        x0, y0, x1, y1, rad = self.q
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


# ---------------------------------------------------------------- renderer
def render(width, height, layers):
    """layers: list of (shapes, colour) where colour is a function (x, y) ->
    (r, g, b, a) in 0..255, drawn in order with source-over compositing."""
    img = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
    offsets = [(i + 0.5) / SS for i in range(SS)]
    for shapes, colour in layers:
        for py in range(height):
            for px in range(width):
                cand = [s for s in shapes
                        if s.box[0] <= px + 1 and s.box[2] >= px and s.box[1] <= py + 1 and s.box[3] >= py]
                if not cand:
                    continue
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        x, y = px + ox, py + oy
                        if any(s.inside(x, y) for s in cand):
                            hits += 1
                if not hits:
                    continue
                r, g, b, a = colour(px + 0.5, py + 0.5)
                sa = (a / 255.0) * hits / (SS * SS)
                d = img[py * width + px]
                da = d[3]
                oa = sa + da * (1 - sa)
                if oa > 0:
                    for k, c in enumerate((r, g, b)):
                        d[k] = (c * sa + d[k] * da * (1 - sa)) / oa
                d[3] = oa
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r, g, b, a = img[py * width + px]
            row += [int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))]
        rows.append(row)
    return rows


def lerp(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(len(c0)))


DEEP = (10, 62, 110)
BRIGHT = (22, 150, 200)
AMBER = (255, 176, 46)
WHITE = (255, 255, 255)
INK = (24, 52, 74)


def emblem(cx, cy, size, w):
    """The radio-wave emblem: a mast dot with three arcs on either side.
    Returns (dot shapes, wave shapes, mast shapes)."""
    dot = [Disc(cx, cy, size * 0.09)]
    waves = []
    for i, rad in enumerate((0.22, 0.36, 0.50)):
        r = size * rad
        waves.append(Arc(cx, cy, r, w, -40, 40))
        waves.append(Arc(cx, cy, r, w, 140, 220))
    mast = [Stroke(cx, cy + size * 0.12, cx - size * 0.16, cy + size * 0.52, w),
            Stroke(cx, cy + size * 0.12, cx + size * 0.16, cy + size * 0.52, w),
            Stroke(cx - size * 0.12, cy + size * 0.42, cx + size * 0.12, cy + size * 0.42, w * 0.8)]
    return dot, waves, mast


def make_icon(path):
    W = H = 256
    bg = [RoundRect(8, 8, 248, 248, 52)]

    def bg_colour(x, y):
        return lerp(DEEP, BRIGHT, (x + (H - y)) / (W + H) * 1.3) + (255,)

    dot, waves, mast = emblem(128, 112, 200, 15)
    layers = [
        (bg, bg_colour),
        (waves + mast, lambda x, y: WHITE + (255,)),
        (dot, lambda x, y: AMBER + (255,)),
    ]
    write_png(path, W, H, render(W, H, layers))


def wordmark(x, base, xh, w):
    """Geometric lower-case letters for "Ondaris" with a capital O.
    x: left edge, base: baseline y, xh: x-height, w: stroke width.
    Returns the shapes and the right edge."""
    shapes = []
    cap = xh * 1.45
    gap = w * 1.35

    def bowl(left, width):
        return Arc(left + width / 2, base - xh / 2, width / 2 - w / 2, w, ry=xh / 2 - w / 2)

    # O
    ow = cap * 0.92
    shapes.append(Arc(x + ow / 2, base - cap / 2, ow / 2 - w / 2, w, ry=cap / 2 - w / 2))
    x += ow + gap
    # n
    nw = xh * 0.78
    shapes.append(Stroke(x + w / 2, base - xh + w / 2, x + w / 2, base - w / 2, w))
    r = nw / 2 - w / 2
    shapes.append(Arc(x + nw / 2, base - xh + w / 2 + r, r, w, 0, 180))
    shapes.append(Stroke(x + nw - w / 2, base - xh + w / 2 + r, x + nw - w / 2, base - w / 2, w))
    x += nw + gap
    # d
    dw = xh * 0.86
    shapes.append(bowl(x, dw))
    shapes.append(Stroke(x + dw - w / 2, base - cap + w / 2, x + dw - w / 2, base - w / 2, w))
    x += dw + gap
    # a
    aw = xh * 0.86
    shapes.append(bowl(x, aw))
    shapes.append(Stroke(x + aw - w / 2, base - xh + w / 2, x + aw - w / 2, base - w / 2, w))
    x += aw + gap
    # r
    rw = xh * 0.58
    shapes.append(Stroke(x + w / 2, base - xh + w / 2, x + w / 2, base - w / 2, w))
    rr = rw - w
    shapes.append(Arc(x + w / 2 + rr, base - xh + w / 2 + rr, rr, w, 90, 180))
    x += rw + gap * 0.7
    # i
    shapes.append(Stroke(x + w / 2, base - xh + w / 2, x + w / 2, base - w / 2, w))
    shapes.append(Disc(x + w / 2, base - xh - w * 1.3, w * 0.62))
    x += w + gap
    # s: two half-loops meeting in the middle
    sw = xh * 0.66
    hr = xh / 4 - w / 4
    cx = x + sw / 2
    shapes.append(Arc(cx, base - xh + w / 2 + hr, sw / 2 - w / 2, w, 20, 270, ry=hr))
    shapes.append(Arc(cx, base - w / 2 - hr, sw / 2 - w / 2, w, 200, 90, ry=hr))
    x += sw
    return shapes, x


def make_logo(path, scale=1):
    """The logo at 153 x 75 times scale: the same geometry drawn at that
    size, so a 200 % screen gets sharp edges, not an enlarged bitmap."""
    s = scale
    W, H = 153 * s, 75 * s
    dot, waves, mast = emblem(24 * s, 33 * s, 44 * s, 3.6 * s)
    letters, right = wordmark(50 * s, 46 * s, 14 * s, 2.9 * s)
    # a thin amber rule under the wordmark, ending where the letters end
    rule = [Stroke(51 * s, 56 * s, right, 56 * s, 2.0 * s)]

    layers = [
        (waves + mast, lambda x, y: lerp(DEEP, BRIGHT, (y / s - 5) / 50) + (255,)),
        (dot, lambda x, y: AMBER + (255,)),
        (letters, lambda x, y: INK + (255,)),
        (rule, lambda x, y: AMBER + (255,)),
    ]
    write_png(path, W, H, render(W, H, layers))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    make_icon(os.path.join(out, "icon.png"))
    make_logo(os.path.join(out, "logo.png"))
    make_logo(os.path.join(out, "logo@2x.png"), 2)


if __name__ == "__main__":
    main()
