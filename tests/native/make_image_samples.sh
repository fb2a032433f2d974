#!/usr/bin/env bash
# Writes image files with a tool we did not write (ImageMagick's convert) for
# the tests of our media-file readers: every BMP depth and the other formats,
# each beside NAME.rgba, convert's own decoding (8-bit RGBA, top row first,
# turned upright by the file's orientation tag).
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
    convert "$name" -auto-orient -depth 8 "rgba:$name.rgba"
}

# exif_jpeg SOURCE ORIENTATION OUTPUT: the JPEG with an Exif block behind its
# start marker whose only tag is the orientation (1 to 8), as cameras write it.
exif_jpeg() {
    { head -c 2 "$1"
      printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
      printf "\\x01\\x12\\x00\\x03\\x00\\x00\\x00\\x01\\x00\\x0$2\\x00\\x00\\x00\\x00\\x00\\x00"
      tail -c +3 "$1"; } >"$3"
    convert "$3" -auto-orient -depth 8 "rgba:$3.rgba"
}

make b1.bmp source.png -monochrome BMP3
make b4.bmp source.png -colors 16 -type palette BMP3
make b8.bmp source.png -colors 200 -type palette -compress none BMP3
make b4core.bmp source.png -colors 16 -type palette BMP2
make b8core.bmp source.png -colors 200 -type palette BMP2
make b24core.bmp source.png -type truecolor BMP2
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
make image.tif source.png TIFF
make image.webp source.png -define webp:lossless=true WEBP
make progressive.jpg source.png -interlace JPEG -quality 95 JPEG
make interlaced.gif source.png -interlace GIF GIF
make oriented.tif source.png -orient right-top TIFF
for orientation in 2 3 4 5 6 7 8; do exif_jpeg image.jpg "$orientation" "oriented$orientation.jpg"; done
make bottomup.tga source.png TGA
make rle.tga source.png -compress RLE TGA
make mapped.tga source.png -colors 50 -type palette TGA
make grey.tga source.png -colorspace gray -type grayscale TGA
make levels15.pgm source.png -colorspace gray -depth 4 PGM
