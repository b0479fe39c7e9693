#!/bin/sh
# Scores one sample of each kind of message the program sends (mailing, preview, command-mail reply,
# system mail) with SpamAssassin's local tests and prints the score and the rules each one hits.
# Not part of the test run; needs the Debian package spamassassin and a build (tools/build.sh).
#
#   tools/spam_score.sh [BUILD_FOLDER]
set -eu
build=${1:-build}
if ! command -v spamassassin >/dev/null 2>&1; then
    echo "spamassassin is not installed (Debian package spamassassin)" >&2
    exit 2
fi
samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
"$build/bench/message_samples" "$samples"
for message in "$samples"/*.eml; do
    # -L: local tests only (no network lookups), -t: the report of the rules that hit.
    report=$(spamassassin -L -t <"$message" 2>/dev/null)
    score=$(printf '%s\n' "$report" | sed -n 's/^X-Spam-Status: [A-Za-z]*, score=\([-0-9.]*\).*/\1/p' | head -n 1)
    echo "== $(basename "$message" .eml): score $score"
    # The rule table follows its dashed heading; a rule's description may go on over indented lines.
    printf '%s\n' "$report" | awk '/^---- ---/ { table = 1; next } table && /^$/ { exit } table { print }'
done
