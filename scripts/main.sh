#!/usr/bin/env bash
# Installs what is needed, builds Orvanta and runs the main job: a test card
# made through the control, written to testcard.pam.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
./build/testcard testcard.pam
