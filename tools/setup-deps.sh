#!/usr/bin/env bash
# The Debian packages the build, the tests and the demo need.
#   setup-deps.sh          installs the missing ones (make setup, make demo),
#                          saying which before it does
#   setup-deps.sh --check  installs nothing: names the missing ones and the
#                          command that installs them, and fails
# Both do nothing when every package is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libcurl4-openssl-dev libtinyxml2-dev libcminpack-dev
  libgdk-pixbuf-2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth gettext openssl python3 zip
  libxtst-dev
  gdal-bin
  # dpkg-buildflags: the build takes the distribution's hardening flags
  dpkg-dev
  libzip-dev
  # archive entries of a few MiB are inflated whole, three times faster than zlib
  libdeflate-dev
  unzip libarchive-tools
  libgdal-dev
  clang libclang-rt-14-dev
  # the manual page tests show kavhost's and bapmake's pages as man does
  man-db
  # the package test checks the packages as a distribution would
  lintian
  # the viewer finds a large folder's charts in a view through Boost's R-tree
  libboost-dev
  # frames are written straight into the toolkit's own cairo surfaces, which paint without conversion
  libcairo2-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo "
fi
install="${SUDO}apt-get install --no-install-recommends ${missing[*]}"

if [ "${1:-}" = "--check" ]; then
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: install them with 'make setup', or: $install" >&2
  exit 1
fi

echo "setup: installing the missing Debian packages ${missing[*]}"
echo "setup: running ${SUDO}apt-get update and $install"
export DEBIAN_FRONTEND=noninteractive
${SUDO}apt-get update -qq
${SUDO}apt-get install -y -qq --no-install-recommends "${missing[@]}"
