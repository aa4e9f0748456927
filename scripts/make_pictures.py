#!/usr/bin/env python3
"""Draws the program's pictures into resources/:

  elliptic_m5_p4_360e_a.png  main window background (536 x 328): the curve
                             y^2 = x^3 - 3x + 1 on lilac, with the chord
                             through P and Q, the third point R and P + Q
  wardl_icon.png / .xpm      32 x 32 window icon: a key with its wards
  unterschrift.png           a handwritten-looking signature stroke

Only the standard library is used (zlib for the PNG data).
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, rgba):
    """rgba: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rgba:
        raw.append(0)  # filter type none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def blend(dst, src, alpha):
    return tuple(d + (s - d) * alpha for d, s in zip(dst, src))


class canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[tuple(colour) for _ in range(w)] for _ in range(h)]

    def paint(self, x, y, colour, alpha):
        if 0 <= x < self.w and 0 <= y < self.h and alpha > 0.0:
            self.px[y][x] = blend(self.px[y][x], colour, clamp01(alpha))

    def segment(self, x0, y0, x1, y1, width, colour, alpha=1.0, dash=None):
        """Anti-aliased stroke from (x0, y0) to (x1, y1) in pixel units."""
        r = width / 2.0
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-12
        length = math.sqrt(length2)
        for y in range(int(min(y0, y1) - r - 2), int(max(y0, y1) + r + 3)):
            for x in range(int(min(x0, x1) - r - 2), int(max(x0, x1) + r + 3)):
                cx, cy = x + 0.5, y + 0.5
                t = clamp01(((cx - x0) * dx + (cy - y0) * dy) / length2)
                if dash and int(t * length / dash) % 2:
                    continue
                d = math.hypot(cx - (x0 + t * dx), cy - (y0 + t * dy))
                self.paint(x, y, colour, alpha * clamp01(r + 0.5 - d))

    def polyline(self, pts, width, colour, alpha=1.0):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            self.segment(x0, y0, x1, y1, width, colour, alpha)

    def disc(self, cx, cy, radius, colour, alpha=1.0, ring=None):
        for y in range(int(cy - radius - 2), int(cy + radius + 3)):
            for x in range(int(cx - radius - 2), int(cx + radius + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if ring is None:
                    cover = clamp01(radius + 0.5 - d)
                else:
                    cover = clamp01(ring / 2.0 + 0.5 - abs(d - radius))
                self.paint(x, y, colour, alpha * cover)

    def rows(self, opaque=True):
        out = []
        for row in self.px:
            out.append([tuple(int(round(c)) for c in p[:3]) + ((255,) if opaque else (int(round(p[3])),))
                        for p in row])
        return out


LILAC = (209, 187, 245)
DEEP = (58, 30, 112)
VIOLET = (104, 66, 176)
GOLD = (214, 150, 40)


def background(path):
    w, h = 536, 328
    c = canvas(w, h, LILAC)
    # soft vertical gradient
    for y in range(h):
        shade = 1.0 - 0.10 * (y / h)
        for x in range(w):
            c.px[y][x] = tuple(v * shade + 255 * (1 - shade) * 0.15 for v in LILAC)
    s = 0.0135  # curve units per pixel
    ox, oy = 3.0, 2.214  # curve origin -> pixel (ox / s, oy / s)

    def to_px(x, y):
        return (x + ox) / s, (oy - y) / s

    # axes and a faint unit grid
    for gx in range(-3, 5):
        px, _ = to_px(gx, 0)
        c.segment(px, 0, px, h, 1.0, (255, 255, 255), 0.18)
    for gy in range(-2, 3):
        _, py = to_px(0, gy)
        c.segment(0, py, w, py, 1.0, (255, 255, 255), 0.18)
    ax, ay = to_px(0, 0)
    c.segment(ax, 0, ax, h, 1.2, VIOLET, 0.35)
    c.segment(0, ay, w, ay, 1.2, VIOLET, 0.35)

    # y^2 = x^3 - 3x + 1, drawn from its distance estimate |f| / |grad f|
    for py in range(h):
        y = oy - (py + 0.5) * s
        for px in range(w):
            x = (px + 0.5) * s - ox
            f = y * y - (x * x * x - 3 * x + 1)
            gx = -(3 * x * x - 3)
            gy = 2 * y
            g = math.hypot(gx, gy) or 1e-9
            d = abs(f) / g / s
            c.paint(px, py, DEEP, clamp01(1.8 - d))

    # chord through P and Q, third point R, and P + Q = -R
    def on_curve(x, sign):
        return x, sign * math.sqrt(x ** 3 - 3 * x + 1)

    P = on_curve(-1.5, 1)
    Q = on_curve(0.0, 1)
    m = (Q[1] - P[1]) / (Q[0] - P[0])
    rx = m * m - P[0] - Q[0]
    R = (rx, P[1] + m * (rx - P[0]))
    S = (R[0], -R[1])
    xa, xb = -3.0, 4.3
    c.segment(*to_px(xa, P[1] + m * (xa - P[0])), *to_px(xb, P[1] + m * (xb - P[0])), 1.6, VIOLET, 0.8)
    c.segment(*to_px(*R), *to_px(*S), 1.4, VIOLET, 0.8, dash=5)
    for pt in (P, Q):
        c.disc(*to_px(*pt), 4.2, DEEP)
    c.disc(*to_px(*R), 4.2, DEEP, ring=1.6)
    c.disc(*to_px(*S), 5.0, GOLD)
    c.disc(*to_px(*S), 5.0, DEEP, ring=1.2)
    write_png(path, w, h, c.rows())


def key_alpha(size):
    """Coverage and shade of the key glyph at size x size (4x supersampled)."""
    n = 4
    cov = [[0.0] * size for _ in range(size)]
    k = size / 32.0
    for y in range(size):
        for x in range(size):
            hit = 0
            for sy in range(n):
                for sx in range(n):
                    u = (x + (sx + 0.5) / n) / k
                    v = (y + (sy + 0.5) / n) / k
                    d = math.hypot(u - 10, v - 16)
                    ring = 4.0 <= d <= 8.0
                    shaft = 17.5 <= u <= 27.5 and 14.5 <= v <= 17.5
                    ward1 = 20 <= u <= 22.5 and 17.5 <= v <= 21.5
                    ward2 = 24.5 <= u <= 27.5 and 17.5 <= v <= 23
                    hit += ring or shaft or ward1 or ward2
            cov[y][x] = hit / (n * n)
    return cov


def icon(png_path, xpm_path):
    size = 32
    cov = key_alpha(size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a = cov[y][x]
            # lighter towards the top left for a little depth
            t = clamp01((x + y) / (2.0 * size))
            col = blend(GOLD, (150, 96, 20), t)
            row.append(tuple(int(round(v)) for v in col) + (int(round(255 * a)),))
        rows.append(row)
    # a lilac disc behind the key
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - 16, y + 0.5 - 16)
            bg = clamp01(15.5 - d)
            r, g, b, a = rows[y][x]
            fa = a / 255.0
            out = blend(DEEP, (r, g, b), fa)
            alpha = fa + bg * (1 - fa)
            rows[y][x] = tuple(int(round(v)) for v in out) + (int(round(255 * alpha)),)
    write_png(png_path, size, size, rows)

    # XPM: four colours, hard edges
    palette = {" ": "None", ".": "#3A1E70", "o": "#D69628", "O": "#96601A"}
    lines = []
    for y in range(size):
        line = ""
        for x in range(size):
            r, g, b, a = rows[y][x]
            if a < 128:
                line += " "
            elif cov[y][x] >= 0.5:
                line += "o" if (x + y) < size else "O"
            else:
                line += "."
        lines.append(line)
    with open(xpm_path, "w") as f:
        f.write("/* XPM */\nstatic const char *wardl_icon[] = {\n")
        f.write('"%d %d %d 1",\n' % (size, size, len(palette)))
        for ch, colour in palette.items():
            f.write('"%s c %s",\n' % (ch, colour))
        f.write(",\n".join('"%s"' % l for l in lines))
        f.write("\n};\n")


def signature(path):
    w, h = 240, 80
    c = canvas(w, h, (255, 255, 255, 0))
    ink = (24, 40, 150)
    pts = []
    for i in range(900):
        t = i / 899.0
        x = 14 + 200 * t + 6 * math.sin(t * 71)
        y = (42 - 14 * math.sin(t * 9.0) * math.exp(-1.2 * t)
             - (6 + 5 * math.sin(t * 13)) * math.cos(t * 71) - 8 * t)
        pts.append((x, y))
    # an underline with a flourish
    under = [(30 + 180 * t, 64 - 5 * math.sin(t * 3.1) + 2 * t) for t in (i / 200.0 for i in range(201))]

    # stroke onto an alpha-only canvas, then colour it
    alpha = canvas(w, h, (0, 0, 0, 0))
    for line, width in ((pts, 2.0), (under, 1.6)):
        for (x0, y0), (x1, y1) in zip(line, line[1:]):
            alpha.segment(x0, y0, x1, y1, width, (0, 0, 0, 255))
    rows = []
    for y in range(h):
        rows.append([ink + (int(round(alpha.px[y][x][3])),) for x in range(w)])
    write_png(path, w, h, rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    os.makedirs(out, exist_ok=True)
    background(os.path.join(out, "elliptic_m5_p4_360e_a.png"))
    icon(os.path.join(out, "wardl_icon.png"), os.path.join(out, "wardl_icon.xpm"))
    signature(os.path.join(out, "unterschrift.png"))


if __name__ == "__main__":
    main()
