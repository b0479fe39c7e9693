#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time on its seed
# corpus: command mails (tests/fixtures/remote) and import files (tests/fixtures/data_exchange). Inputs
# that crash, hang or run out of memory are copied to the crashes/ folder beside the fuzzer's seeds,
# where the ordinary tests replay them; the script then fails.
# Usage: tools/fuzz.sh [seconds per fuzzer, default 60]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELT_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DZELT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target zelt_fuzz_command_mail zelt_fuzz_data_import

status=0
for fuzzer in zelt_fuzz_command_mail zelt_fuzz_data_import; do
    case $fuzzer in
        zelt_fuzz_command_mail) fixtures="$root/tests/fixtures/remote" ;;
        zelt_fuzz_data_import) fixtures="$root/tests/fixtures/data_exchange" ;;
    esac
    seeds="$fixtures/fuzz-corpus"
    kept="$fixtures/crashes"
    corpus="$build/corpus/$fuzzer"
    artifacts="$build/artifacts/$fuzzer"
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    # New inputs go to the first folder (the build's), so the seeds in the source tree stay as they are.
    if ! ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"; then
        status=1
    fi
    for input in "$artifacts"/*; do
        [ -f "$input" ] || continue
        mkdir -p "$kept"
        cp "$input" "$kept/$fuzzer-$(basename "$input")"
        echo "fuzz.sh: kept $kept/$fuzzer-$(basename "$input") for the ordinary tests" >&2
        status=1
    done
done
exit $status
