#!/bin/sh
# Installs what is missing, builds ZELT and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
exec "$root/build/src/zelt" "$@"
