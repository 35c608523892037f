#!/usr/bin/env bash
# Installs every Debian package that Orvanta's build, tests and benchmarks use.
# Qt 6 (OrvantaWidget and Orvanta Studio) and Xvfb, the display their tests
# run on, are part of the default set.
# Idempotent; run as root (or through sudo) on Debian 12. With --fuzz it also
# installs clang and its runtime for the libFuzzer targets; with --windows the
# 32-bit Windows toolchain (mingw-w64, widl) and Wine with its 32-bit half,
# which run the Windows build's tests, and Xvfb for their windows; with --peers
# OpenCV and libvips, the peers of the benchmark orvanta-peer-bench (never
# linked into the library or its tests).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libtbb-dev
  libpng-dev libjpeg-dev libgif-dev libtiff-dev libwebp-dev libheif-dev libjxl-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest
  qt6-base-dev xvfb xauth
)
windows=0
windows_packages=()
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --peers) packages+=(libopencv-dev libvips-dev) ;;
    --windows)
      windows=1
      # googletest: its sources, built with the cross compiler for the Windows tests.
      windows_packages+=(g++-mingw-w64-i686 mingw-w64-tools wine wine32 libwine-dev googletest) ;;
    *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

update=0
# wine32 is an i386 package.
if [ "$windows" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  update=1
fi

not_installed() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t windows_missing < <(not_installed "${windows_packages[@]}")

if [ ${#missing[@]} -gt 0 ] || [ ${#windows_missing[@]} -gt 0 ] || [ "$update" = 1 ]; then
  $SUDO apt-get update
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # Wine with what it recommends: its X driver's libraries and its fonts.
  if [ ${#windows_missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${windows_missing[@]}"
  fi
fi
