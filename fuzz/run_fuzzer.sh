#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a copy of its seed corpus.
# Usage: run_fuzzer.sh FUZZER SEED_CORPUS WORK_DIR SECONDS [libFuzzer options...]
# WORK_DIR/corpus receives the copy and what the run adds; a crashing input lands in WORK_DIR.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
shift 4
mkdir -p "$work/corpus"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
# A target's own dictionary (NAME.dict beside this script) when it has one, else the protocol's.
dict=$(dirname "$0")/$(basename "$fuzzer").dict
[ -f "$dict" ] || dict=$(dirname "$0")/protocol.dict
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export HANDSET_QUIET=${HANDSET_QUIET:-1}
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -dict="$dict" \
  -artifact_prefix="$work/" -print_final_stats=1 "$@" "$work/corpus"
