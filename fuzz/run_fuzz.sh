#!/usr/bin/env bash
# Runs every fuzz target in BUILD/fuzz for SECONDS each, one after another,
# then prints one line per target: executions, executions per second, peak
# memory and what was found. Usage: run_fuzz.sh BUILD SECONDS [TARGET...]
# New inputs gather in BUILD/corpus/NAME (seeded from tests/data/fuzz/NAME);
# fuzz/NAME.dict, when there, gives the fuzzer the format's magic words;
# a crash, leak, timeout or memory overrun leaves its input in
# BUILD/artifacts/NAME/, and beside it the smallest input found that still
# fails (.min). Exits non-zero when any target found something.
set -u
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do [ -x "$f" ] && names+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
summary=()
failed=0
for name in "${names[@]}"; do
  exe=$build/fuzz/fuzz_$name
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  log=$build/logs/$name.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  dirs=("$corpus")
  [ -d "$root/tests/data/fuzz/$name" ] && dirs+=("$root/tests/data/fuzz/$name")
  dict=()
  [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
  echo "== $name: ${seconds}s"
  "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=25 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "${dirs[@]}" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  found=$(grep -E -m1 '^(==[0-9]+==ERROR|SUMMARY: |.*runtime error:|==[0-9]+== ERROR: libFuzzer)' "$log")
  if [ $rc -ne 0 ] || [ -n "$found" ]; then
    failed=1
    art=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    # A smaller input that still fails, to keep under tests/data/bad/.
    if [ -n "$art" ] && [ -f "$art" ]; then
      "$exe" -minimize_crash=1 -max_total_time=60 -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=25 \
        -exact_artifact_path="$art.min" "$art" >"$log.min" 2>&1
      [ -f "$art.min" ] && art="$art (minimised: $art.min)"
    fi
    line="$name: FOUND after ${execs:-?} executions: ${found:-exit $rc} (input: ${art:-none}, log: $log)"
  else
    line="$name: ${execs:-?} executions, ${rate:-?} exec/s, peak ${rss:-?} MB, nothing found"
  fi
  echo "$line"
  summary+=("$line")
done
echo
echo "== fuzzing summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit $failed
