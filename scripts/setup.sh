#!/bin/sh
# Installs the Debian packages that building and testing need; does nothing when all are present.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libsqlite3-dev libcurl4-openssl-dev \
libgtest-dev libgmock-dev libbenchmark-dev libssl-dev sqlite3 qt6-translations-l10n"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
