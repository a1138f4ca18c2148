#!/usr/bin/env bash
# Runs the long loops at their full counts against a RelWithDebInfo build in build/long:
# 200 random kills of the agent (KILL_LOOPS), 300 back-to-back sessions (SOAK_SESSIONS) and 200
# cycles of a flapping connection manager under the carrier library (QRVCM_FLAP_CYCLES).
# Takes about half an hour on 2 cores; results go to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
export HANDSET_QUIET=${HANDSET_QUIET:-1}
export KILL_LOOPS=${KILL_LOOPS:-200}
export SOAK_SESSIONS=${SOAK_SESSIONS:-300}
export QRVCM_FLAP_CYCLES=${QRVCM_FLAP_CYCLES:-200}
build=${LONG_TESTS_BUILD:-build/long}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target agent_content_tests DeviceAgent qrvcm_tests
status=0
for test in 'CrashSafety.*' 'Soak.*'; do
  echo "=== $test (KILL_LOOPS=$KILL_LOOPS SOAK_SESSIONS=$SOAK_SESSIONS)"
  "$build/agent/content/agent_content_tests" --gtest_filter="$test" || status=1
done
echo "=== Flapping.* (QRVCM_FLAP_CYCLES=$QRVCM_FLAP_CYCLES)"
"$build/qrvcm/qrvcm_tests" --gtest_filter='Flapping.*' || status=1
exit $status
