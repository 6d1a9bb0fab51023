#!/bin/bash
# Draws every picture the program carries, from nothing but ImageMagick 6,
# the DejaVu fonts and python3. The outputs are committed (the build does not
# run this); rerun it after changing a colour or a shape and commit the result.
#
#   skin/MainSkin.jpg, skin/MessageSkin.jpg, skin/EditSkin.jpg  -> HotkeyRC.dll
#   images/CommandButtons.bmp, images/WindowButtons.bmp,
#   images/Hotkey.ico                                           -> Hotkey.exe
set -euo pipefail

IM=/usr/bin/convert
HERE=$(cd "$(dirname "$0")" && pwd)
SKIN=$HERE/skin
IMAGES=$HERE/images
FONTS=/usr/share/fonts/truetype/dejavu
SANS=$FONTS/DejaVuSans.ttf
SANS_BOLD=$FONTS/DejaVuSans-Bold.ttf

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$SKIN" "$IMAGES"

# ---------------------------------------------------------------- palette
# The band is dark enough for the program's bold white titles; the body is
# light enough for its green button labels, navy captions and dark blue text,
# yet not white, so the white button outlines still show on it.
BAND='#245262'          # title bands; also the window buttons' background
BAND_TOP='#3B6E7E'      # 1px sheen along the band's top
BAND_EDGE='#C9A853'     # warm line along the band's lower edge
BAND_SUB='#A3C6CF'      # subtitle on the band
BODY='#ECE7D4'          # dialog and window body
STRIP='#DAD3B8'         # panel behind the command buttons; their background
STRIP_EDGE='#C4BC9C'
FOOTER='#E2DCC5'        # edit dialog's button row
FOOTER_EDGE='#CFC7AA'
FRAME='#173A45'         # the 1px edge of every borderless window
LIST_FRAME='#BDB58F'    # hairline just outside the list view
CAPTION='#2E5E6E'       # small caption text on the body

# Shapes are drawn 4x large and box-averaged down: clean edges, and pixels
# untouched by a shape keep their exact colour. All coordinates below are in
# final pixels, where pixel x covers [x, x+1).
S=4
A="affine $S,0,0,$S,-0.5,-0.5"
# The same, shifted by whole pixels (pressed buttons): A_AT dx dy
A_AT() { echo "affine $S,0,0,$S,$(($1 * S))-0.5,$(($2 * S))-0.5" | sed 's/\([0-9]\+\)-0.5/\1.0-0.5/g' | python3 -c '
import sys, re
line = sys.stdin.read().strip()
print(re.sub(r"(-?[0-9.]+)-0\.5", lambda m: repr(float(m.group(1)) - 0.5), line))'; }

jpeg() { # in out: baseline, no metadata, full-resolution colour (thin lines stay crisp)
    "$IM" "$1" -strip -type TrueColor -sampling-factor 1x1 -interlace none -quality 90 "$2"
}

# ================================================================ application icon
# A key cap seen slightly from above, a lightning bolt on its face.
icon_png() { # size out
    local n=$1 out=$2 k
    k=$(python3 -c "print($n / 48 * $S)")
    # Outline width in final pixels: thin at large sizes, a full pixel at 16.
    local ow; ow=$(python3 -c "print(1.0 if $n <= 16 else 1.4 * 48 / $n if $n < 48 else 1.3)")
    local owu; owu=$(python3 -c "print($ow * 48 / $n)")
    local big=$((n * S))
    local B="affine $k,0,0,$k,-0.5,-0.5"
    "$IM" -size ${big}x${big} xc:none \
        \( -size ${big}x${big} xc:none -fill '#1B3F4B' \
           -draw "$B roundrectangle 2,3 46,46 9,9" \) -composite \
        \( -size ${big}x${big} gradient:'#D8CFAE-#B3A880' \
           \( -size ${big}x${big} xc:black -fill white \
              -draw "$B roundrectangle $(python3 -c "print(2+$owu, 3+$owu, 46-$owu, 46-$owu, 9-$owu, 9-$owu)" | sed 's/ /,/; s/ / /; s/ /,/2; s/ / /; s/ /,/3')" \) \
           -alpha off -compose CopyOpacity -composite \) -compose Over -composite \
        \( -size ${big}x${big} gradient:'#FFFDF6-#EDE5CC' \
           \( -size ${big}x${big} xc:black -fill white \
              -draw "$B roundrectangle 7,5 41,37 6,6" \) \
           -alpha off -compose CopyOpacity -composite \) -compose Over -composite \
        -fill '#E8A317' -stroke '#8A4E00' -strokewidth "$(python3 -c "print($ow * 0.8 * $S)")" -stroke-linejoin round \
        -draw "$B polygon 27,8 15,23 22.5,23 19,34 32,18 24.5,18 28.5,8" \
        -scale $((100 / S))% "$out"
}

for n in 16 32 48; do icon_png $n "$T/icon$n.png"; done
