#!/usr/bin/env bash
# The main job: builds the programs and runs them on a ready-made emulated handset.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
bin=build/default
handset=${1:-build/demo-handset}
rm -rf "$handset"
"$bin/tools/handsetctl/handsetctl" init "$handset"
"$bin/tools/handsetctl/handsetctl" --handset "$handset" summary
