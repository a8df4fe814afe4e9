#!/usr/bin/env bash
# Runs a fuzz target over its corpus and then for SECONDS more, new inputs
# going to FOUND (made here), a failing one saved there as crash-*, leak-*
# or timeout-*; then prints the executions run and the coverage reached.
# Exits 1 on a finding, with libFuzzer's report.
# Usage: run_fuzzer.sh FUZZER CORPUS FOUND SECONDS
set -euo pipefail
fuzzer=$1 corpus=$2 found=$3 seconds=$4
mkdir -p "$found"
log=$found/last-run.log
# -timeout: no parser takes a second over a few kilobytes.
if ! "$fuzzer" -max_total_time="$seconds" -timeout=5 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$found/" "$found" "$corpus" >"$log" 2>&1; then
  cat "$log" >&2
  echo "$(basename "$fuzzer"): a finding, saved in $found" >&2
  exit 1
fi
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
echo "$(basename "$fuzzer"): $executions executions in $seconds s, $coverage, no finding"
