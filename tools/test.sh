#!/bin/sh
# Installs what is missing, builds ZELT and runs the whole test suite, the
# real mail servers included (the test run starts and stops them itself).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
# A bounded fuzzing run, 30 s for each of the two fuzzers (command-mail reading and recognition, the
# import file reading and address scans; clang build in build-fuzz/).
"$root/tools/fuzz.sh" 30
cd "$root/build"
# The HTML viewer's tests need a display; everything else runs offscreen.
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
jobs=$(nproc 2>/dev/null || echo 2)
exec xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure --parallel "$jobs" "$@"
