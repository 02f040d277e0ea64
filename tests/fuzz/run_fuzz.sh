#!/bin/sh
# run_fuzz.sh <target> <work folder> <seed folder> <seconds>
# Runs one libFuzzer target for a bounded time; 0 seconds runs the seeds
# only. New inputs go to the work folder's corpus, crashes to the work
# folder; the seeds are only read.
set -eu
target=$1 work=$2 seeds=$3 seconds=$4
mkdir -p "$work/corpus"
# Leaks are not faults of one input: the readers keep process-wide caches.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export ASAN_OPTIONS
if [ "$seconds" -eq 0 ]; then
  exec "$target" -runs=0 -timeout=10 -rss_limit_mb=2048 "$seeds"
fi
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds"
