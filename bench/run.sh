#!/usr/bin/env bash
# Times both flavours on a generated binkd log against `wc -l` on the same
# file (in the page cache) and reports the ratio and the peak memory.
#
#   bench/run.sh [SIZE_BYTES] [ADDRESSES] [SEED]     (defaults: 1 GB, 10, 1)
#
# Environment: BUILD (build directory, default build), OUT (work directory,
# default bench/out; the log is deleted afterwards unless KEEP=1),
# FLAVOURS (default "dos os2"; the OS/2 flavour pauses 1 ms every 100 lines
# by design, so it takes minutes on a gigabyte), RUNS (timed runs, best
# taken; default 3).
#
# Where the time goes (read() alone, the line reader, the marker search, the
# whole analysis) at a given buffer size: build/bin/voql_scan_bench.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
size=${1:-1000000000}
addresses=${2:-10}
seed=${3:-1}
build=${BUILD:-$root/build}
out=${OUT:-$here/out}
flavours=${FLAVOURS:-dos os2}
runs=${RUNS:-3}

if [ ! -x /usr/bin/time ]; then
  echo "bench: /usr/bin/time is missing (apt-get install -y time)" >&2
  exit 1
fi
for tool in voql_log_generator voql-dos voql-os2; do
  if [ ! -x "$build/bin/$tool" ]; then
    echo "bench: $build/bin/$tool is missing; build first (cmake --build $build)" >&2
    exit 1
  fi
done

mkdir -p "$out"
log="$out/bench-$size-$addresses-$seed.log"
cfg="$out/bench.cfg"
trap '[ "${KEEP:-0}" = 1 ] || rm -f "$log"; rm -f "$cfg" "$out/bench.VQL" "$out/time.txt"' EXIT

if [ ! -s "$log" ]; then
  echo "generating $log ($size bytes, $addresses addresses, seed $seed)"
  "$build/bin/voql_log_generator" "$log" "$size" "$addresses" "$seed"
fi
printf 'LOGFILE %s\nPKTPATH %s/\nASCIIOUT\nOPTIONS SM\n' "$log" "$out" > "$cfg"
cat "$log" > /dev/null  # into the page cache

# Best (lowest) elapsed seconds and its peak RSS in KB over N runs:
#   best N command...
best() {
  local n=$1 bestTime="" bestRss=""
  shift
  for _ in $(seq "$n"); do
    /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" > /dev/null
    read -r t rss < "$out/time.txt"
    if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN{exit !(a<b)}'; then
      bestTime=$t bestRss=$rss
    fi
  done
  echo "$bestTime $bestRss"
}

lines=$(wc -l < "$log")
bytes=$(stat -c %s "$log")
read -r wcTime wcRss < <(best "$runs" wc -l "$log")
echo "log: $bytes bytes, $lines lines, $addresses addresses"
printf '%-8s %9s %8s %12s\n' "program" "seconds" "x wc -l" "peak RSS KB"
printf '%-8s %9s %8s %12s\n' "wc -l" "$wcTime" "1.00" "$wcRss"
for flavour in $flavours; do
  r=$runs
  [ "$flavour" = os2 ] && r=1  # minutes per run by design
  read -r t rss < <(best "$r" "$build/bin/voql-$flavour" "$cfg")
  ratio=$(awk -v a="$t" -v b="$wcTime" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "n/a" }')
  printf '%-8s %9s %8s %12s\n' "$flavour" "$t" "$ratio" "$rss"
done
