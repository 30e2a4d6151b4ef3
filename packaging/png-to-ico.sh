#!/usr/bin/env bash
# Wraps a PNG image (at most 256 x 256) into a Windows icon file with that one image, the form
# Windows reads since Vista: png-to-ico.sh image.png icon.ico
set -euo pipefail
png=$1
ico=$2
size=$(stat -c %s "$png")
width=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
height=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
[ "$width" -le 256 ] && [ "$height" -le 256 ] || { echo "$png is larger than 256 x 256" >&2; exit 1; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
{
  le16 0; le16 1; le16 1                     # reserved, type icon, one image
  printf "\\x$(printf %02x $((width & 255)))\\x$(printf %02x $((height & 255)))"  # 256 is 0
  printf '\x00\x00'                          # no palette, reserved
  le16 1; le16 32                            # planes, bits per pixel
  le32 "$size"; le32 22                      # image size, its offset after the headers
  cat "$png"
} >"$ico"
