#!/usr/bin/env bash
# Installs what is needed, builds Orvanta and runs the main job: the orvanta
# scripting host makes a test card with the control and edits it in a batch
# (testcard.png, testcard-sepia.jpg in the current folder), then draws shapes
# with the mouse in the control's window and crops them (shapes.png).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)"
"$root/build/orvanta" --script "$root/hosts/cli/examples/testcard.script"
"$root/build/orvanta" --script "$root/hosts/cli/examples/shapes.script"
