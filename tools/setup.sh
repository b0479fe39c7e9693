#!/bin/sh
# Installs the Debian 12 packages ZELT needs to build, run and test.
# Idempotent: installs only what is missing; runs apt-get update once, and only when something is missing.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
qt6-base-dev qt6-webengine-dev
libsqlcipher-dev
libcurl4-openssl-dev libgmime-3.0-dev libarchive-dev
libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
dovecot-pop3d python3-aiosmtpd postfix openssl
xvfb xauth
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "setup: installing$missing"
# Postfix asks questions at install time; answer them so nothing waits for a person.
echo "postfix postfix/main_mailer_type select No configuration" | $SUDO debconf-set-selections
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
