"""Ember Cook's application icon, for desktop menus and software centres: a pizza on an ember tile.

usage: icon.py OUTDIR SIZE [SIZE ...]
Writes OUTDIR/SIZE.svg and OUTDIR/SIZE.png for each size. Each size is drawn for itself on its own pixel grid, not
scaled down from the largest: outlines keep a whole-pixel weight and the small sizes show fewer, larger toppings,
so every size stays sharp.
"""
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svg import (BASIL, CHEESE_L, CREAM, EMBER, EMBER_L, INK, TOMATO, TOMATO_L, Svg, circle,  # noqa: E402
                 ellipse, path, rect)


def icon(size):
    s = Svg(size, size)
    k = size / 64.0
    # Outlines a whole number of pixels wide at every size; the small sizes draw thicker for their scale, but the
    # menu and panel sizes (below 32) keep one pixel, or the outline would eat the picture.
    line = max(1.0, round(2.5 * k)) if size >= 64 else 1.5 if size >= 32 else 1.0
    # Toppings of a few pixels read better as spots of colour than with an outline of their own.
    topping_line = max(1.0, line * 0.5) if size >= 32 else None
    spot = 1.0 if size >= 32 else 1.3
    pad = max(1, round(2 * k))
    tile = size - 2 * pad
    s.add(rect(pad, pad, tile, tile, round(12 * k), fill=s.radial(EMBER_L, EMBER, 0.35, 0.25, 0.9), stroke=INK,
               sw=line))
    c = size / 2.0
    r = size * 0.36
    s.add(circle(c, c + k, r, fill=s.grad("#f2c98a", "#c8843e"), stroke=INK, sw=line))
    s.add(circle(c, c + k, r * 0.8, fill=s.radial(TOMATO_L, "#b8281e", 0.4, 0.35, 0.9), stroke=None))
    s.add(circle(c, c + k, r * 0.72, fill=s.radial("#fff2b0", "#f3c648", 0.4, 0.35, 0.9), stroke=None))
    # Toppings on a ring: three large ones at the smallest size, more as the icon grows.
    count = 3 if size < 64 else 5 if size < 128 else 7
    for i in range(count):
        a = math.radians(-90 + i * 360.0 / count)
        x, y = c + r * 0.45 * math.cos(a), c + k + r * 0.45 * math.sin(a)
        if i % 2 == 0:
            s.add(circle(x, y, r * 0.16 * spot, fill=TOMATO, stroke=INK if topping_line else None, sw=topping_line))
            if size >= 64:
                s.add(circle(x - r * 0.05, y - r * 0.05, r * 0.05, fill="#ff8a80", stroke=None))
        else:
            s.add(ellipse(x, y, r * 0.14 * spot, r * 0.09 * spot, fill=BASIL, stroke=INK if topping_line else None, sw=topping_line,
                          extra='transform="rotate(%d %.2f %.2f)"' % (i * 40, x, y)))
    s.add(circle(c, c + k, r * 0.14, fill=CHEESE_L, stroke=None))
    if size >= 128:
        # A soft highlight, only where there are pixels enough to show it.
        s.add(ellipse(c - r * 0.35, c - r * 0.45, r * 0.3, r * 0.1, fill=CREAM, stroke=None,
                      extra='opacity="0.35" transform="rotate(-25 %.2f %.2f)"' % (c - r * 0.35, c - r * 0.45)))
    return s


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for size in (int(a) for a in argv[2:]):
        svg_path = os.path.join(out, "%d.svg" % size)
        png_path = os.path.join(out, "%d.png" % size)
        with open(svg_path, "w") as f:
            f.write(icon(size).text())
        r = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png_path, svg_path],
                           capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("icon.py: rsvg-convert failed on %s: %s" % (svg_path, r.stderr.strip()))
    print("icon.py: %d sizes" % (len(argv) - 2))


if __name__ == "__main__":
    main(sys.argv)
