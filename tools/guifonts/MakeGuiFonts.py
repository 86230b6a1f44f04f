#!/usr/bin/python3
"""Makes the editor's three embedded fonts from Debian's DejaVu fonts.

    MakeGuiFonts.py <DejaVu font folder> <output folder>

Each font is the source face subset to printable Latin-1, renamed to the family and style the
GUI script selects, with the weight class the panel expects and the bold bits cleared. The
licence records (copyright, licence text and URL) stay in the name table: the DejaVu and
Bitstream Vera licences require them, and require a new name for a modified font.

KeltoFont is also narrowed. The edit boxes draw it at 12 px but place their text by widths
measured in the default face (Bitstream Vera Sans at 10 px); narrowed, the drawn text is no
wider than those widths, so right-aligned values such as "5000.0ms" stay inside their boxes.
"""

import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# (output file, source file, family, style, weight class, horizontal scale)
FONTS = [
    ("ifont.ttf", "DejaVuSans-Bold.ttf", "ifont", "Medium", 500, 1.0),
    ("keltocond.ttf", "DejaVuSansCondensed-Bold.ttf", "KeltoFont-Cond", "Condensed", 400, 1.0),
    ("kelto.ttf", "DejaVuSansCondensed.ttf", "KeltoFont", "Regular", 400, 0.85),
]

# Tables that hold positions or hinting for the unscaled outlines; a narrowed face drops them
# (cairo's text API uses none of the positioning tables, and FreeType hints the outlines itself).
GEOMETRY_TABLES = ("kern", "GPOS", "fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX")

# Printable ASCII and printable Latin-1 (no control characters, no soft hyphen).
UNICODES = list(range(0x20, 0x7F)) + [c for c in range(0xA0, 0x100) if c != 0xAD]

# Names we write; the typographic and WWS names go, since FreeType would report ID 16 as the
# family and the font store would file the face under "DejaVu Sans".
WRITTEN_NAME_IDS = (1, 2, 3, 4, 6)
DROPPED_NAME_IDS = (16, 17, 21, 22)

OS2_ITALIC = 1 << 0
OS2_BOLD = 1 << 5
OS2_REGULAR = 1 << 6
MAC_BOLD = 1 << 0
MAC_ITALIC = 1 << 1


def subset_face(path):
    options = subset.Options()
    options.name_IDs = ["*"]  # keep the licence records; renaming happens below
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # FontForge's timestamps: no use here
    options.recalc_timestamp = False  # same input, same bytes: the build stays reproducible
    font = subset.load_font(path, options, dontLoadGlyphNames=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    return font


def rename(font, family, style):
    full = family if style == "Regular" else family + " " + style
    texts = {
        1: family,
        2: style,
        3: "Orlen Brask: " + full + ": from DejaVu 2.37",
        4: full,
        6: (family + "-" + style).replace(" ", ""),
    }
    table = font["name"]
    table.names = [n for n in table.names if n.nameID not in WRITTEN_NAME_IDS + DROPPED_NAME_IDS]
    for name_id, text in texts.items():
        table.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, en-US
        table.setName(text, name_id, 1, 0, 0)  # Macintosh, Roman, English


def restyle(font, weight):
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.fsSelection = (os2.fsSelection & ~(OS2_BOLD | OS2_ITALIC)) | OS2_REGULAR
    font["head"].macStyle &= ~(MAC_BOLD | MAC_ITALIC)


def narrow(font, scale):
    """Scales every outline, advance and side bearing horizontally by scale."""
    for tag in GEOMETRY_TABLES:
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = round(component.x * scale)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((scale, 1))
            glyph.coordinates.toInt()
        if hasattr(glyph, "program"):
            glyph.program.fromBytecode(b"")
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        advance, _ = hmtx[name]
        hmtx[name] = (round(advance * scale), getattr(glyph, "xMin", 0))
    head = font["head"]
    head.xMin = round(head.xMin * scale)
    head.xMax = round(head.xMax * scale)
    font["hhea"].advanceWidthMax = max(advance for advance, _ in hmtx.metrics.values())
    os2 = font["OS/2"]
    os2.xAvgCharWidth = round(os2.xAvgCharWidth * scale)
    font["maxp"].maxSizeOfInstructions = 0


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: MakeGuiFonts.py <DejaVu font folder> <output folder>\n")
        return 2
    source_dir, out_dir = argv[1], argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for out_name, source_name, family, style, weight, scale in FONTS:
        source = os.path.join(source_dir, source_name)
        if not os.path.isfile(source):
            sys.stderr.write("MakeGuiFonts.py: %s not found (install fonts-dejavu-core and "
                             "fonts-dejavu-extra)\n" % source)
            return 1
        font = subset_face(source)
        rename(font, family, style)
        restyle(font, weight)
        if scale != 1.0:
            narrow(font, scale)
        # Written under a temporary name first, so an interrupted build leaves no half font.
        target = os.path.join(out_dir, out_name)
        font.save(target + ".tmp", reorderTables=True)
        os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
