#!/usr/bin/python3
"""Makes the fonts that the font check of the forms' tests must find fault with, beside this file:
- faulty.ttf: every character the tool shows is a plain box, except that the capital I is not in the font, the &
  has no outline (draws nothing) and the blank is zero wide;
- faulty.bdf: a bitmap face (one size, 11 pixels) in which every shown character is a box and the blank 6 pixels
  wide: its one fault is that it is not a scalable face.
Run with Debian's python3-fonttools: /usr/bin/python3 make_faulty_font.py"""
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
here = os.path.dirname(os.path.abspath(__file__))
builder.save(os.path.join(here, "faulty.ttf"))

# The bitmap face: 6 by 11 pixel cells, 9 above the base line.
lines = ["STARTFONT 2.1", "FONT -Tarifix-Tarifix Faulty Bitmap-Medium-R-Normal--11-80-96-96-C-60-ISO10646-1",
         "SIZE 8 96 96", "FONTBOUNDINGBOX 6 11 0 -2", "STARTPROPERTIES 6", 'FAMILY_NAME "Tarifix Faulty Bitmap"',
         'WEIGHT_NAME "Medium"', "FONT_ASCENT 9", "FONT_DESCENT 2", 'CHARSET_REGISTRY "ISO10646"',
         'CHARSET_ENCODING "1"', "ENDPROPERTIES", "CHARS %d" % len(SHOWN)]
for c in SHOWN:
    rows = ["00"] * 11 if c == " " else ["FC"] + ["84"] * 9 + ["FC"]
    lines += ["STARTCHAR u%04X" % ord(c), "ENCODING %d" % ord(c), "SWIDTH 545 0", "DWIDTH 6 0", "BBX 6 11 0 -2",
              "BITMAP"] + rows + ["ENDCHAR"]
lines.append("ENDFONT")
with open(os.path.join(here, "faulty.bdf"), "w") as bdf:
    bdf.write("\n".join(lines) + "\n")
