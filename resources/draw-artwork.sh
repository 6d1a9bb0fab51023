#!/bin/bash
# Draws every picture the program carries, from nothing but ImageMagick 6,
# the DejaVu fonts and python3 (standard library). The outputs are committed
# and the build does not run this: rerun it after changing a colour or a
# shape, look at the result, and commit both.
#
#   skin/MainSkin.jpg, skin/MessageSkin.jpg, skin/EditSkin.jpg  -> HotkeyRC.dll
#   images/CommandButtons.bmp, images/WindowButtons.bmp,
#   images/Hotkey.ico, images/HotkeyOff.ico                      -> Hotkey.exe
#
# Usage: resources/draw-artwork.sh [preview.png]
#   With an argument it also writes a composed preview of the main window and
#   both dialogs, every button state shown beside them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 - "$HERE" "$@" <<'PYTHON'
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

IM = "/usr/bin/convert"
HERE = sys.argv[1]
PREVIEW = sys.argv[2] if len(sys.argv) > 2 else None
SKIN = os.path.join(HERE, "skin")
IMAGES = os.path.join(HERE, "images")
FONTS = "/usr/share/fonts/truetype/dejavu"
SANS = f"{FONTS}/DejaVuSans.ttf"
SANS_BOLD = f"{FONTS}/DejaVuSans-Bold.ttf"

# ---------------------------------------------------------------- palette
# The band is dark enough for the program's bold white titles; the body is
# light enough for its green button labels, navy captions and dark blue text,
# yet not white, so the program's white button outlines still show on it.
BAND = "#245262"         # every title band; the window buttons' background
BAND_TOP = "#3A6C7C"     # 1px sheen along the band's top
BAND_EDGE = "#C9A853"    # warm line along the band's lower edge
BAND_SUB = "#A6C7D0"     # subtitle on the band
BODY = "#ECE7D4"         # window and dialog body
STRIP = "#DAD3B8"        # panel behind the command buttons; their background
STRIP_EDGE = "#C6BE9F"   # the panel's edge, and the hairline framing the list view
FOOTER = "#E3DDC6"       # edit dialog's button row
FOOTER_EDGE = "#D0C8AB"
FRAME = "#173A45"        # the 1px edge of every borderless window
CAPTION = "#2E5E6E"      # small caption text on the body
SHADOW = "rgba(40,32,10,%s)"

# Shapes are drawn S times larger and box-averaged down: clean edges, and
# pixels no shape touches keep their exact colour. Coordinates in the drawing
# strings are final pixels, where pixel x covers [x, x+1); stroke widths are
# final pixels too (the affine scales them).
S = 4


def A(dx=0.0, dy=0.0, k=S):
    return f"affine {k},0,0,{k},{dx * k - 0.5},{dy * k - 0.5}"


def flat(args):
    out = []
    for a in args:
        out.extend(flat(a) if isinstance(a, (list, tuple)) else [str(a)])
    return out


def im(*args):
    subprocess.run([IM, *flat(args)], check=True)


def sub(*args):
    """An ImageMagick sub-image: ( ... )"""
    return ["(", *flat(args), ")"]


def clip(w, h, shape):
    """Keep the image on the stack only inside shape (drawn in white)."""
    return [sub("-size", f"{w}x{h}", "xc:black", "-fill", "white", "-draw", shape),
            "-alpha", "off", "-compose", "CopyOpacity", "-composite"]


def over(layer, x=0, y=0):
    return [layer, "-geometry", f"+{x}+{y}", "-compose", "Over", "-composite"]


def with_shadow(layer, dy, blur, opacity):
    """layer with a soft dark copy dy pixels (final) below it"""
    return sub(layer,
               sub("+clone", "-channel", "RGB", "-evaluate", "set", "0",
                   "-channel", "A", "-evaluate", "multiply", opacity, "+channel",
                   "-roll", f"+0+{int(dy * S)}", "-blur", f"0x{blur * S}"),
               "+swap", "-compose", "Over", "-composite")


def jpeg(src, dst):
    # Baseline, no metadata, full-resolution colour so the thin lines stay crisp.
    im(src, "-strip", "-type", "TrueColor", "-sampling-factor", "1x1",
       "-interlace", "none", "-quality", "90", dst)


def rgb_of(path, w, h):
    data = subprocess.run([IM, path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    assert len(data) == w * h * 3, path
    return data


def rgba_of(path, w, h):
    data = subprocess.run([IM, path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    assert len(data) == w * h * 4, path
    return data


def write_bmp(path, w, h, rgb):
    """24-bit bottom-up BMP with a plain BITMAPINFOHEADER, as LoadImage wants."""
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - w * 3))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)


def write_ico(path, images):
    """images: [(size, rgba)] -> .ico of 32-bit DIB entries with AND masks"""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for n, rgba in images:
        xor = bytearray()
        mask_stride = ((n + 31) // 32) * 4
        mask = bytearray()
        for y in range(n - 1, -1, -1):
            bits = bytearray(mask_stride)
            for x in range(n):
                r, g, b, a = rgba[(y * n + x) * 4:(y * n + x) * 4 + 4]
                xor += bytes((b, g, r, a))
                if a < 128:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0,
                           len(xor) + len(mask), 0, 0, 0, 0)
        blob = info + bytes(xor) + bytes(mask)
        entries.append(struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32,
                                   len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs))


def size_of(path):
    out = subprocess.run(["/usr/bin/identify", "-format", "%w %h\n", path],
                         check=True, capture_output=True, text=True).stdout.split("\n")[0]
    return tuple(map(int, out.split()))


NORMAL, HOVER, PRESSED = range(3)    # button picture states, in strip order

T = tempfile.mkdtemp()
try:
    os.makedirs(SKIN, exist_ok=True)
    os.makedirs(IMAGES, exist_ok=True)

    # ============================================================ application icon
    # A key cap seen slightly from above, a lightning bolt on its face. Drawn
    # on a 48-unit grid at every size; the outline never gets thinner than
    # one pixel.
    def icon_png(n, out):
        k = n / 48 * S
        big = n * S
        B = A(k=k)

        def snap(*v):       # onto this size's pixel grid, so small sizes stay sharp
            return ",".join(f"{int(u * n / 48 + 0.5) * 48 / n:g}" for u in v)

        line = 48 / n       # outline: one pixel at every size
        bolt = ("14.5,24 22.5,24 18.5,35 33,18 25,18 29.5,8 27.5,8" if n > 16 else
                "14,24.5 22,24.5 17.5,38 34,19 26,19 31.5,7 26.5,7")   # chunkier
        im("-size", f"{big}x{big}", "xc:none",
           # the cap's dark rim, then its sides, then its face
           "-fill", FRAME, "-draw", f"{B} roundrectangle {snap(1.5, 2, 46.5, 46.5)} 10,10",
           over(sub("-size", f"{big}x{big}", "gradient:#DCD3B2-#A49968",
                    clip(big, big, f"{B} roundrectangle {snap(1.5, 2, 46.5, 46.5)} 10,10"
                                   f" stroke black stroke-width {line * 2} fill none"
                                   f" roundrectangle {snap(1.5, 2, 46.5, 46.5)} 10,10"))),
           over(sub("-size", f"{big}x{big}", "gradient:#FFFDF7-#E9E1C6",
                    clip(big, big, f"{B} roundrectangle {snap(7, 5.5, 41, 37)} 7,7"))),
           # the bolt: outlined where there is room for it, solid and darker at 16
           ["-fill", "#F0A81C", "-stroke", "#8A4B00", "-strokewidth", line * 0.8]
           if n > 16 else ["-fill", "#DB8A00", "-stroke", "none"],
           "-draw", f"{B} stroke-linejoin round polygon {bolt}",
           "-scale", f"{100 / S}%", out)

    icons = {}
    for n in (16, 32, 48):
        icons[n] = f"{T}/icon{n}.png"
        icon_png(n, icons[n])
    write_ico(f"{IMAGES}/Hotkey.ico", [(n, rgba_of(icons[n], n, n)) for n in (16, 32, 48)])

    # The tray's second picture, hotkeys paused or not working: the same cap
    # without colour, a red stop sign with a white bar on its lower right.
    def icon_off_png(n, src, out):
        r = max(3.5, n * 0.22)
        cx, cy = n - r - 0.5, n - r - 0.5
        bar = max(1.0, r * 0.35)
        im(src, "-modulate", "100,0", "-channel", "A", "-evaluate", "multiply", "0.85", "+channel",
           "-fill", "#C62A1E", "-stroke", "white", "-strokewidth", max(1, n / 32),
           "-draw", f"circle {cx:g},{cy:g} {cx + r:g},{cy:g}",
           "-stroke", "none", "-fill", "white",
           "-draw", f"rectangle {cx - r * 0.6:g},{cy - bar / 2:g} {cx + r * 0.6:g},{cy + bar / 2:g}", out)

    off_icons = {}
    for n in (16, 32, 48):
        off_icons[n] = f"{T}/icon-off{n}.png"
        icon_off_png(n, icons[n], off_icons[n])
    write_ico(f"{IMAGES}/HotkeyOff.ico", [(n, rgba_of(off_icons[n], n, n)) for n in (16, 32, 48)])

    # ============================================================ skins
    def R(x0, y0, x1, y1):
        """the pixels [x0,x1) x [y0,y1), exactly, on the S-times canvas"""
        return f"rectangle {x0 * S},{y0 * S} {x1 * S - 1},{y1 * S - 1}"

    def frame(w, h):
        return ["-fill", FRAME, "-draw",
                f"{R(0, 0, w, 1)} {R(0, h - 1, w, h)} {R(0, 0, 1, h)} {R(w - 1, 0, w, h)}"]

    def band_shadow(w, h, shape, alpha=0.30):
        """a soft shade that the band casts on the body just below it"""
        return sub("-size", f"{w * S}x{h * S}", "xc:none", "-fill", SHADOW % alpha,
                   "-draw", f"{A(0, 1.2)} {shape}", "-blur", f"0x{1.2 * S}")

    def text_width(font, size, text):
        return int(subprocess.run([IM, "-font", font, "-pointsize", str(size), f"label:{text}",
                                   "-format", "%w", "info:"], check=True, capture_output=True,
                                  text=True).stdout)

    def dialog_skin(w, h, out, extra=()):
        # The title band's height matches the program's drag band, 0..22.
        im("-size", f"{w * S}x{h * S}", f"xc:{BODY}",
           extra,
           band_shadow(w, h, f"rectangle 0,0 {w},23"), "-compose", "Over", "-composite",
           "-fill", BAND, "-draw", R(0, 0, w, 23),
           "-fill", BAND_TOP, "-draw", R(1, 1, w - 1, 2),
           "-fill", BAND_EDGE, "-draw", R(1, 22, w - 1, 23),
           frame(w, h),
           "-scale", f"{100 / S}%",
           over(icons[16], 4, 4), out)

    # Main window. The title band is the program's drag region; the list view
    # covers (44,64)-(485,345), the command buttons sit on the left panel.
    MW, MH = 500, 358
    band_shape = "polygon 0,0 0,56 291,56 298,53 330,34 344,29 500,28 500,0"
    band_edge = "polyline 0,55.3 291,55.3 297.8,52.4 329.7,33.4 343.8,28.3 500,27.3"
    im("-size", f"{MW * S}x{MH * S}", f"xc:{BODY}",
       # left panel, with the list's hairline frame in the same colour
       "-fill", STRIP, "-draw", R(0, 56, 43, MH),
       "-fill", STRIP_EDGE, "-draw",
       f"{R(43, 56, 44, MH)} {R(44, 63, 486, 64)} {R(485, 63, 486, 346)} {R(44, 345, 486, 346)}",
       band_shadow(MW, MH, band_shape, 0.38), "-compose", "Over", "-composite",
       "-fill", BAND, "-draw", f"{A()} {band_shape}",
       # a faint light behind the name, fading out well before the window buttons
       over(sub("-size", f"{MW * S}x{MH * S}", "xc:none", "-fill", "rgba(255,255,255,0.10)",
                "-draw", f"{A()} ellipse 60,8 190,44 0,360", "-blur", f"0x{40 * S}",
                sub("-size", f"{MW * S}x{MH * S}", "xc:none", "-fill", "white",
                    "-draw", f"{A()} {band_shape}"), "-compose", "DstIn", "-composite")),
       "-fill", "none", "-stroke", BAND_EDGE, "-strokewidth", 1.4,
       "-draw", f"{A()} stroke-linejoin round {band_edge}", "-stroke", "none",
       "-fill", BAND_TOP, "-draw", R(1, 1, MW - 1, 2),
       frame(MW, MH),
       "-scale", f"{100 / S}%", f"{T}/main-shapes.png")
    show_w = text_width(SANS, 11, "Show:")
    im(f"{T}/main-shapes.png",
       over(icons[32], 13, 12),
       "-font", SANS_BOLD, "-pointsize", 23,
       "-fill", "rgba(0,0,0,0.35)", "-annotate", "+54+35", "Hotkey",
       "-fill", "white", "-annotate", "+53+34", "Hotkey",
       "-font", SANS, "-pointsize", 10.5,
       "-fill", BAND_SUB, "-annotate", "+54+48", "Notebook Hotkey Manager",
       "-pointsize", 11, "-fill", CAPTION, "-annotate", f"+{350 - show_w}+55", "Show:",
       f"{T}/MainSkin.png")
    jpeg(f"{T}/MainSkin.png", f"{SKIN}/MainSkin.jpg")

    # Message dialog: text over the whole body, OK and Cancel at y 80.
    dialog_skin(299, 109, f"{T}/MessageSkin.png")
    jpeg(f"{T}/MessageSkin.png", f"{SKIN}/MessageSkin.jpg")

    # Edit dialog: three caption/input rows, then a button row on its own footer.
    dialog_skin(390, 170, f"{T}/EditSkin.png", [
        "-fill", FOOTER, "-draw", R(0, 124, 390, 170),
        "-fill", FOOTER_EDGE, "-draw", R(0, 124, 390, 125),
        "-fill", "rgba(255,255,255,0.55)", "-draw", R(0, 125, 390, 126)])
    jpeg(f"{T}/EditSkin.png", f"{SKIN}/EditSkin.jpg")

    # The pictures below are drawn opaquely over the main skin, so their
    # background is the skin's colour there as the decoder sees it.
    def plain_colour(path, w, h, x0, y0, x1, y1):
        """the one colour of the skin's [x0,x1) x [y0,y1), which must be plain"""
        rgb = rgb_of(path, w, h)
        seen = {rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] for y in range(y0, y1) for x in range(x0, x1)}
        first = min(seen)
        if any(max(abs(a - b) for a, b in zip(c, first)) > 2 for c in seen):
            sys.exit(f"{path}: ({x0},{y0})-({x1},{y1}) is not plain: {sorted(seen)[:8]}")
        return "#%02X%02X%02X" % tuple(round(sum(c[i] for c in seen) / len(seen)) for i in range(3))

    band_bg = plain_colour(f"{SKIN}/MainSkin.jpg", MW, MH, 460, 8, 490, 22)
    strip_bg = plain_colour(f"{SKIN}/MainSkin.jpg", MW, MH, 8, 80, 40, 312)

    # ============================================================ window buttons
    # Minimize and close, 14x14 each, on the main window's band at (460,8)
    # and (476,8): normal, hover, pressed.
    WB = 14

    def window_button(glyph, fill, state, out):
        d = 1 if state == PRESSED else 0
        im("-size", f"{WB * S}x{WB * S}", f"xc:{band_bg}",
           "-fill", fill, "-stroke", "none", "-draw", f"{A(d, d)} circle 7,7 7,1",
           "-fill", "none", "-stroke", "white" if state != PRESSED else "#D8E4E7",
           "-draw", f"{A(d, d)} stroke-linecap round {glyph}",
           "-scale", f"{100 / S}%", out)

    MINIMIZE = "stroke-width 2 stroke-linecap butt line 4,9 10,9"   # on whole pixels: crisp
    CLOSE = "stroke-width 1.3 line 4.5,4.5 9.5,9.5 line 9.5,4.5 4.5,9.5"
    wcells = []
    for glyph, fills in ((MINIMIZE, ("rgba(255,255,255,0.16)", "#5A9AAB", "#163A45")),
                         (CLOSE, ("rgba(255,255,255,0.16)", "#D9534A", "#A2302A"))):
        for state in (NORMAL, HOVER, PRESSED):
            wcells.append(f"{T}/window{len(wcells)}.png")
            window_button(glyph, fills[state], state, wcells[-1])
    im(wcells, "+append", f"{T}/WindowButtons.png")
    write_bmp(f"{IMAGES}/WindowButtons.bmp", WB * 6, WB, rgb_of(f"{T}/WindowButtons.png", WB * 6, WB))

    # ============================================================ command buttons
    # Round buttons down the main window's left panel: picture tag * 3 + state,
    # states normal, hover, pressed. The face is the circle of radius 14 about
    # (14,14); everything else is the panel colour plus a soft shadow, since
    # the program draws the pictures opaquely over the panel.
    def turned(points, deg, cx=14, cy=14):
        """points given about (0,0), turned deg (clockwise on screen), moved to (cx,cy)"""
        c, s_ = math.cos(math.radians(deg)), math.sin(math.radians(deg))
        return " ".join(f"{cx + x * c - y * s_:.3f},{cy + x * s_ + y * c:.3f}" for x, y in points)

    def pencil():
        w = 2.4
        tip = [(-8.4, 0), (-4.4, -w), (-4.4, w)]
        body = [(-3.4, -w), (4.4, -w), (4.4, w), (-3.4, w)]
        end = [(5.4, -w), (7.6, -w), (8.4, -w + 1), (8.4, w - 1), (7.6, w), (5.4, w)]
        return ("stroke-width 0.5 stroke-linejoin round "
                + " ".join(f"polygon {turned(p, -45)}" for p in (tip, body, end)))

    def double_check():
        return ("fill none stroke-linecap round stroke-linejoin round stroke-width 2.4 "
                "polyline 5.5,14.5 8.8,17.8 15,10.6 "
                "polyline 10.8,15 14,18.2 21.5,9.8")

    GLYPHS = [  # in tag order
        # add
        "fill none stroke-linecap round stroke-width 3.2 line 14,8.2 14,19.8 line 8.2,14 19.8,14",
        # delete
        "fill none stroke-linecap round stroke-width 3.2 line 8.2,14 19.8,14",
        # edit
        pencil(),
        # enable all
        double_check(),
        # disable all
        "fill none stroke-width 2.4 circle 14,14 14,7.6 stroke-linecap butt line 9.7,18.3 18.3,9.7",
        # delete all
        "fill none stroke-linecap round stroke-linejoin round "
        "stroke-width 2 line 7.8,9.4 20.2,9.4 "
        "stroke-width 1.6 polyline 11.6,9 12.2,6.8 15.8,6.8 16.4,9 "
        "stroke-width 1.8 polygon 9.6,11.6 18.4,11.6 17.6,21 10.4,21 "
        "stroke-width 1.4 line 12.6,14 12.7,18.6 line 15.4,14 15.3,18.6",
    ]
    FACES = {  # gradient top, gradient bottom, rim, glyph
        NORMAL: ("#5595A6", "#1D4D5D", "#163E4A", "white"),
        HOVER: ("#74B6C5", "#2A6778", "#1B4B58", "white"),
        PRESSED: ("#1A4452", "#3A7586", "#112F39", "#E4EEF0"),
    }
    CELL = 32

    def command_button(glyph, state, out):
        top, bottom, rim, ink = FACES[state]
        d = 1 if state == PRESSED else 0
        sx, sy, blur, alpha = (0.4, 0.7, 0.7, 0.30) if d else (0.8, 1.5, 1.1, 0.42)
        W, F = CELL * S, 28 * S
        face = sub("-size", f"{F}x{F}", f"gradient:{top}-{bottom}",
                   # a soft sheen on the upper half
                   "-fill", "rgba(255,255,255,0.13)" if d == 0 else "rgba(255,255,255,0.05)",
                   "-draw", f"{A()} ellipse 14,8.2 10.6,6.6 0,360",
                   over(with_shadow(sub("-size", f"{F}x{F}", "xc:none",
                                        "-stroke", ink, "-fill", ink,
                                        "-draw", f"{A()} {glyph}"), 1, 0.6, 0.38)),
                   "-fill", "none", "-stroke", rim, "-strokewidth", 1,
                   "-draw", f"{A()} circle 14,14 14,0.5",
                   ["-stroke", "rgba(255,236,170,0.55)", "-strokewidth", 1,
                    "-draw", f"{A()} circle 14,14 14,1.5"] if state == HOVER else [],
                   clip(F, F, f"{A()} circle 14,14 14,0"))
        im("-size", f"{W}x{W}", f"xc:{strip_bg}",
           sub("-size", f"{W}x{W}", "xc:none", "-fill", SHADOW % alpha,
               "-draw", f"{A(d + sx, d + sy)} circle 14,14 14,0", "-blur", f"0x{blur * S}"),
           "-compose", "Over", "-composite",
           over(face, d * S, d * S),
           "-scale", f"{100 / S}%", out)

    cells = []
    for tag, glyph in enumerate(GLYPHS):
        for state in (NORMAL, HOVER, PRESSED):
            cells.append(f"{T}/command{tag * 3 + state}.png")
            command_button(glyph, state, cells[-1])
    im(cells, "+append", f"{T}/CommandButtons.png")
    write_bmp(f"{IMAGES}/CommandButtons.bmp", CELL * len(cells), CELL,
              rgb_of(f"{T}/CommandButtons.png", CELL * len(cells), CELL))

    # ============================================================ preview
    if PREVIEW:
        main = [f"{SKIN}/MainSkin.jpg"]
        for tag in range(6):
            main += over(f"{T}/command{tag * 3}.png", 8, 80 + 40 * tag)
        main += over(wcells[0], 460, 8) + over(wcells[3], 476, 8)
        # where the program puts its controls, roughly, to judge the fit
        main += ["-fill", "rgb(221,221,170)", "-draw", "rectangle 44,64 484,344",
                 "-fill", "white", "-stroke", "#7F9DB9", "-draw", "rectangle 356,40 484,60",
                 "-stroke", "none"]
        title = ["-font", SANS_BOLD, "-pointsize", 12, "-fill", "white", "-gravity", "North"]

        def button(x, y, label, focused=False):
            return ["+gravity", "-fill", "none",
                    "-stroke", "rgb(170,170,80)" if focused else "white",
                    "-draw", f"roundrectangle {x},{y} {x + 72},{y + 20} 5,5", "-stroke", "none",
                    "-font", SANS, "-pointsize", 11, "-fill", "rgb(0,128,0)",
                    "-annotate", f"+{x + 36 - text_width(SANS, 11, label) // 2}+{y + 15}", label]

        im(f"{SKIN}/MessageSkin.jpg", title, "-annotate", "+0+4", "Delete",
           "+gravity", "-font", SANS, "-pointsize", 11, "-fill", "rgb(51,51,102)",
           "-annotate", "+62+58", "Delete the hotkey Ctrl+Alt+F7?",
           button(144, 80, "OK", True), button(220, 80, "Cancel"), f"{T}/p-message.png")
        rows = ["+gravity"]
        for y, cap in ((40, "Hotkey:"), (68, "Action:"), (100, "Program:")):
            rows += ["-font", SANS, "-pointsize", 11, "-fill", "rgb(0,0,128)",
                     "-annotate", f"+{96 - text_width(SANS, 11, cap)}+{y + 11}", cap,
                     "-fill", "white", "-stroke", "#7F9DB9",
                     "-draw", f"rectangle 104,{y - 4} {380 if y == 100 else 300},{y + 16}",
                     "-stroke", "none"]
        im(f"{SKIN}/EditSkin.jpg", title, "-annotate", "+0+5", "Edit hotkey", rows,
           button(120, 132, "Apply", True), button(208, 132, "Cancel"), button(296, 132, "Browse"),
           f"{T}/p-edit.png")
        states = sub(sub(f"{T}/CommandButtons.png", "-scale", "200%"),
                     sub("-size", f"{WB * 6 * 2}x{WB * 2}", f"xc:{band_bg}",
                         over(sub(f"{T}/WindowButtons.png", "-scale", "200%"))),
                     "-background", "#8C8C8C", "-splice", "0x8", "-append", "+gravity")
        im("-size", "1200x496", "xc:#8C8C8C", over(sub(main), 12, 12),
           over(f"{T}/p-message.png", 540, 12), over(f"{T}/p-edit.png", 540, 140),
           over(states, 12, 380),
           over(sub(icons[48]), 540, 330), over(sub(icons[32]), 600, 346),
           over(sub(icons[16]), 644, 362), PREVIEW)

    # ============================================================ check
    expected = {
        f"{SKIN}/MainSkin.jpg": (500, 358), f"{SKIN}/MessageSkin.jpg": (299, 109),
        f"{SKIN}/EditSkin.jpg": (390, 170),
        f"{IMAGES}/CommandButtons.bmp": (576, 32), f"{IMAGES}/WindowButtons.bmp": (84, 14),
        f"{IMAGES}/Hotkey.ico[0]": (16, 16), f"{IMAGES}/Hotkey.ico[1]": (32, 32),
        f"{IMAGES}/Hotkey.ico[2]": (48, 48),
        f"{IMAGES}/HotkeyOff.ico[0]": (16, 16), f"{IMAGES}/HotkeyOff.ico[1]": (32, 32),
        f"{IMAGES}/HotkeyOff.ico[2]": (48, 48),
    }
    bad = [f"{p}: {size_of(p)}, want {want}" for p, want in expected.items() if size_of(p) != want]
    # A picture whose corners differ from the skin under it shows as a box.
    for path, w, h, cell, bg in ((f"{IMAGES}/CommandButtons.bmp", 576, 32, 32, strip_bg),
                                 (f"{IMAGES}/WindowButtons.bmp", 84, 14, 14, band_bg)):
        rgb = rgb_of(path, w, h)
        for x in [c + dx for c in range(0, w, cell) for dx in (0, cell - 1)]:
            got = "#%02X%02X%02X" % tuple(rgb[x * 3:x * 3 + 3])
            if got != bg:
                bad.append(f"{path}: corner at x {x} is {got}, the skin there is {bg}")
    if bad:
        sys.exit("bad output:\n  " + "\n  ".join(bad))
    for p in dict.fromkeys(p.split("[")[0] for p in expected):
        print(f"{os.path.relpath(p, HERE)}: {os.path.getsize(p)} bytes")
    print(f"band {band_bg}, command panel {strip_bg}")
finally:
    shutil.rmtree(T)
PYTHON
