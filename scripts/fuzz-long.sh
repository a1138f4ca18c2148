#!/usr/bin/env bash
# Runs every fuzz target for longer than the test command does, one after another, at low
# priority. FUZZ_SECONDS (default 300) is the time per target; FUZZ_TARGETS picks targets (default
# all). Configures and builds the `fuzz` preset first. Each target works on a copy of its seed
# corpus in build/fuzz/fuzz/long/<target>/corpus, which keeps growing across runs; a crashing
# input lands in build/fuzz/fuzz/long/<target>/ and the script exits non-zero. The last lines of
# each log (executions, time) are printed as a summary.
#   FUZZ_SECONDS=600 scripts/fuzz-long.sh
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-300}
targets=${FUZZ_TARGETS:-"frame_assembler_fuzzer dispatcher_fuzzer content_lists_fuzzer registry_text_fuzzer handset_path_fuzzer modem_reply_fuzzer base64_fuzzer cookie_file_fuzzer portal_answer_fuzzer user_agent_record_fuzzer stored_login_fuzzer wipi_record_fuzzer"}
cmake --preset fuzz >/dev/null || exit 1
nice cmake --build --preset fuzz --target fuzzers || exit 1
status=0
for target in $targets; do
  work=build/fuzz/fuzz/long/$target
  mkdir -p "$work"
  echo "=== $target: $seconds s"
  if ! nice fuzz/run_fuzzer.sh "build/fuzz/fuzz/$target" "fuzz/corpus/$target" "$work" \
       "$seconds" >"$work/log.txt" 2>&1; then
    echo "$target FAILED: see $work/log.txt"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb" \
    "$work/log.txt" | sed "s/^/  /"
done
exit $status
