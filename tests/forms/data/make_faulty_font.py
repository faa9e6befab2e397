#!/usr/bin/python3
"""Makes faulty.ttf, the font the font check of the forms' tests must find fault with: every character the tool
shows is a plain box, except that the capital I is not in the font, the & has no outline (draws nothing) and the
blank is zero wide. Run with Debian's python3-fonttools: /usr/bin/python3 make_faulty_font.py (writes beside it)."""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

SHOWN = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 /-.,():&*"
MISSING = "I"
INKLESS = "&"
ZERO_WIDE = " "


def box(width):
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((width - 100, 700))
    pen.lineTo((width - 100, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


chars = [c for c in SHOWN if c not in MISSING]
names = [".notdef"] + ["u%04X" % ord(c) for c in chars]
glyphs = {".notdef": box(500)}
metrics = {".notdef": (500, 100)}
for c, name in zip(chars, names[1:]):
    if c in INKLESS or c in ZERO_WIDE:
        glyphs[name] = empty()
        metrics[name] = (0 if c in ZERO_WIDE else 600, 0)
    else:
        glyphs[name] = box(600)
        metrics[name] = (600, 100)

builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder(names)
builder.setupCharacterMap({ord(c): name for c, name in zip(chars, names[1:])})
builder.setupGlyf(glyphs)
builder.setupHorizontalMetrics(metrics)
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({"familyName": "Tarifix Faulty Test", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
builder.setupPost()
builder.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "faulty.ttf"))
