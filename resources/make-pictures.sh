#!/bin/sh
# Regenerates the six bundle pictures and the application's icon with ImageMagick. Each toolbar
# icon is drawn on a 128x128 canvas and scaled down to 32x32 for smooth edges; the About picture is
# drawn at 512x512 and scaled to 256, the application's icon to 128.
set -eu
cd "$(dirname "$0")"

slate='#37474F'
blue='#1E88E5'
red='#E53935'
redDark='#C62828'
yellow='#FFCA28'
yellowDark='#F9A825'

icon() {  # icon <output> <draw arguments...>: a 128px drawing scaled to 32px, metadata stripped
    out=$1; shift
    convert -size 128x128 xc:none "$@" -resize 32x32 -depth 8 -strip "$out"
}
tiff() {  # TIFF with alpha, LZW-compressed
    icon "$@"
    convert "$1" -strip -alpha on -depth 8 -compress lzw "$1"
}

# Preferences: a gear.
tiff Prefs_General.tiff -fill "$slate" \
    -draw "translate 64,64 rotate 0 roundrectangle -12,-60 12,60 4,4" \
    -draw "translate 64,64 rotate 45 roundrectangle -12,-60 12,60 4,4" \
    -draw "translate 64,64 rotate 90 roundrectangle -12,-60 12,60 4,4" \
    -draw "translate 64,64 rotate 135 roundrectangle -12,-60 12,60 4,4" \
    -draw "circle 64,64 64,18" \
    \( -size 128x128 xc:none -fill white -draw "circle 64,64 64,46" \) -compose DstOut -composite

# Speech: a speaker with sound waves. Waves are rings clipped to a wedge, with round ends.
tiff "Prefs_Audio Driver.tiff" -fill "$slate" \
    -draw "roundrectangle 8,44 40,84 4,4" -draw "polygon 36,44 70,16 70,112 36,84" \
    \( -size 128x128 xc:none -fill none -stroke "$blue" -strokewidth 10 \
       -draw "circle 64,64 88,64" -draw "circle 64,64 110,64" \
       \( -size 128x128 xc:none -fill white -draw "polygon 64,64 164,-36 164,164" \) \
       -compose DstIn -composite \) -compose Over -composite \
    -fill "$blue" -draw "circle 81,47 81,52" -draw "circle 81,81 81,86" \
    -draw "circle 96.5,31.5 96.5,36.5" -draw "circle 96.5,96.5 96.5,101.5"

# Rec (Save): a red record dot.
tiff Record1BN.tiff -fill "$red" -stroke "$redDark" -strokewidth 6 -draw "circle 64,64 64,20"

# Folder: a folder with its tab.
icon icnFolder.png -fill "$yellowDark" \
    -draw "roundrectangle 8,20 56,48 8,8" -draw "roundrectangle 8,30 120,108 10,10" \
    -fill "$yellow" -draw "roundrectangle 8,44 120,108 10,10"

# Voice: a head and shoulders with a speech bubble.
icon voice.png -fill "$slate" \
    -draw "circle 48,50 48,26" -draw "ellipse 48,120 42,40 180,360" \
    -fill "$blue" -draw "roundrectangle 76,8 124,48 12,12" -draw "polygon 84,42 78,62 100,46"

# About: a rounded square with a speech bubble holding a Q and sound waves, in the upper middle of
# the picture: the window shows it from 42 down and puts its notice over the lower left. The same
# square alone, at 128x128, is the application's icon (tray, desktop entry).
convert -size 512x512 gradient:"$blue"-'#3949AB' -alpha set \
    \( -size 512x512 xc:none -fill white -draw "roundrectangle 16,16 496,496 96,96" \) \
    -compose DstIn -composite -compose Over \
    -fill white -draw "roundrectangle 72,104 440,360 72,72" -draw "polygon 136,340 112,440 224,350" \
    -fill none -stroke "$blue" -strokewidth 34 -draw "circle 190,232 190,162" \
    -draw "stroke-linecap round line 224,266 250,292" \
    \( -size 512x512 xc:none -fill none -stroke "$blue" -strokewidth 22 \
       -draw "circle 190,232 314,232" -draw "circle 190,232 356,232" \
       \( -size 512x512 xc:none -fill white -draw "polygon 190,232 522,8 522,456" \) \
       -compose DstIn -composite \) -compose Over -composite \
    -stroke none -fill "$blue" -draw "circle 293,163 293,174" -draw "circle 293,301 293,312" \
    -draw "circle 328,139 328,150" -draw "circle 328,325 328,336" \
    \( +clone -resize 128x128 -depth 8 -strip -write AppIcon.png +delete \) \
    -resize 150x150 \( -size 256x256 xc:none \) +swap -geometry +53+44 -composite \
    -depth 8 -strip aboutquoravellian.png
