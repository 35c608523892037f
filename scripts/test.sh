#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build on Linux, and the
# 32-bit Windows build (cross-compiled with mingw-w64) under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --windows
jobs=$(nproc)

# The Qt tests (label qt) drive real windows: they run on an X server of
# their own, one at a time, since they share its clipboard and pointer.
qt_display=(xvfb-run -a -s "-screen 0 2560x1600x24")

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -LE qt
"${qt_display[@]}" ctest --test-dir build --output-on-failure -L qt --no-tests=ignore

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE qt
"${qt_display[@]}" ctest --test-dir build-asan --output-on-failure -L qt --no-tests=ignore
unset ASAN_OPTIONS UBSAN_OPTIONS

# The Windows build takes the type library's definition from the Linux
# build's orvanta. Its Wine prefix lives in the temporary folder for this run
# only.
wine_prefix="$(mktemp -d "${TMPDIR:-/tmp}/orvanta-wine.XXXXXX")"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$wine_prefix"' EXIT
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANTA_BENCH=OFF -DORVANTA_HOST_ORVANTA="$PWD/build/orvanta" -DORVANTA_WINE_PREFIX="$wine_prefix"
cmake --build build-win -j "$jobs"
# Set the prefix up once, headless, before the tests share it.
wineboot --init >/dev/null 2>&1 || true
wineserver -w || true
# The window tests need a display: every Windows test runs on one X server
# of this run's own (Wine's processes end with the tests, before it goes).
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'ctest --test-dir build-win --output-on-failure -j "$1"; status=$?; wineserver -k >/dev/null 2>&1; exit $status' ctest "$jobs"
