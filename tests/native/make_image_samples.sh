#!/usr/bin/env bash
# Writes image files with a tool we did not write (ImageMagick's convert) for
# the tests of our media-file readers: every BMP depth and the other formats,
# each beside NAME.rgba, convert's own decoding (8-bit RGBA, top row first).
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
convert -size 21x13 -seed 3 plasma: -depth 8 source.png
convert -size 20x13 -seed 5 plasma: -depth 8 source20.png

make() {  # make NAME SOURCE OPTIONS... OUTPUT-FORMAT
    local name="$1" source="$2"
    shift 2
    local format="${*: -1}"
    local options=("${@:1:$#-1}")
    convert "$source" "${options[@]}" "$format:$name"
    convert "$name" -depth 8 "rgba:$name.rgba"
}

make b1.bmp source.png -monochrome BMP3
make b4.bmp source.png -colors 16 -type palette BMP3
make b8.bmp source.png -colors 200 -type palette -compress none BMP3
make b8grey.bmp source.png -colorspace gray -colors 256 -type palette -compress none BMP3
make rle8.bmp source.png -colors 200 -type palette -compress RLE BMP3
make b16v5.bmp source.png -define bmp:subtype=RGB555 BMP
make b565.bmp source.png -define bmp:subtype=RGB565 BMP
make b24.bmp source.png -type truecolor BMP3
make b24even.bmp source20.png -type truecolor BMP3
make b24v5.bmp source.png -type truecolor BMP
make b32.bmp source.png -alpha on -define bmp3:alpha=true BMP3
make b32v5.bmp source.png -alpha on BMP
make image.png source.png PNG
make image.jpg source.png -quality 95 JPEG
make image.gif source.png GIF
make image.tga source.png -orient TopLeft TGA
make image.pgm source.png PGM
make image.ppm source.png PPM
