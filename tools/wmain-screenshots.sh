#!/bin/sh
# Draws the main window's nine pages on a virtual X display (Xvfb) and writes one PNG per page, for a
# person to look at. Usage: tools/wmain-screenshots.sh [build-folder] [output-folder]
# The build folder must hold a built zelt_wmain_tests (default build/); the pictures go to
# <build>/tests/ui/main/screenshots-x11 unless an output folder is given.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/tests/ui/main/screenshots-x11}
mkdir -p "$out"
ZELT_WMAIN_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
    xvfb-run -a "$build/tests/ui/main/zelt_wmain_tests" --gtest_filter='WMainScreenshots.*' >/dev/null
ls "$out"/wmain-page-*.png
