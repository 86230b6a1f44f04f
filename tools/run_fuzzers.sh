#!/usr/bin/env bash
# Runs every libFuzzer binary of a fuzz build for a few seconds each; any crash fails.
set -euo pipefail
build=$1; seconds=${2:-30}
shopt -s nullglob
found=0
for f in $(find "$build" -type f -perm -u+x -name 'fuzz_*' | sort); do
  found=1
  corpus="$build/fuzz-corpus/$(basename "$f")"
  mkdir -p "$corpus"
  seeds="$(dirname "$f")/seeds"
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $(basename "$f") for ${seconds}s"
  "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" $seeds 2>"$corpus.log" || { tail -40 "$corpus.log"; exit 1; }
done
[ $found -eq 1 ] || echo "no fuzz targets built"
