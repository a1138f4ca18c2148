#!/usr/bin/env bash
# Builds and runs every test, normal and sanitized (ASan + UBSan), runs the handset libraries'
# tests under ThreadSanitizer (the `tsan` preset builds only those), and runs each fuzz target for
# 20 s (the `fuzz` preset builds only the fuzz targets). Long loops run with small
# counts here; scripts/long-tests.sh runs them in full.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export HANDSET_QUIET=${HANDSET_QUIET:-1}
status=0
for preset in default asan tsan fuzz; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "=== $preset: test"
  ctest --preset "$preset" || status=1
done
exit $status
