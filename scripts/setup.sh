#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Does nothing when they are all there already.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang lld libclang-rt-14-dev
  qt6-base-dev qt6-image-formats-plugins
  libgraphicsmagick++1-dev libtiff-dev
  libicu-dev
  libsane-dev libsane1 sane-utils
  libsqlite3-dev
  fonts-liberation2 fonts-dejavu-core
  libbenchmark-dev
  xvfb xauth poppler-utils
  libcups2-dev
  cups-daemon cups-client cups-bsd cups-core-drivers
  python3 python3-dbfread python3-dbf
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# Without recommends: SANE would otherwise bring in network scanner daemons.
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
