#!/usr/bin/env bash
# Times both flavours on generated binkd logs (in the page cache) against
# `wc -l` on the same file and reports the ratio and the peak memory.
#
#   bench/run.sh [SIZE_BYTES] [SEED]       (defaults: 1 GB, seed 1)
#
# Cases (CASES, default "10 50000 flood"):
#   10, 50000   a log with that many addresses; the whole run (ASCII report,
#               both tables) against `wc -l`
#   flood       160,000 addresses whose keys are built to collide (every
#               address a point numbered as its node, nets multiples of 16),
#               timed against an ordinary log of 160,000 addresses
#   gzip        the 10-address log compressed with `gzip -1` (made once,
#               beside the log; kept with KEEP=1 like the logs), timed
#               against the same log plain: the cost per compressed GB.
#               Not among the defaults: it needs a program that reads gzip
#               logs. GZIP_ONLY=1 makes the compressed log and stops.
#
# Runs are paired: wc -l and the program take turns on one file, and the
# figure is the median of the per-pair ratios, so a burst of load from
# other work on the machine hits one pair, not one side. Beside the elapsed
# time the ratio of CPU time (user + system) is shown: on a machine shared
# with other work it is the steadier of the two.
#
# Environment: BUILD (build directory, default build), OUT (work directory,
# default bench/out; logs are deleted afterwards unless KEEP=1), FLAVOURS
# (default "dos os2"), PAIRS (default 7), OS2_PAIRS (default 1: the OS/2
# flavour pauses 1 ms every 100 lines by design, minutes per gigabyte),
# FLOOD_FLAVOURS (default "dos": the node list is the same in both, and the
# OS/2 pauses would only hide it).
#
# Where the time goes (read() alone, the line reader, the marker search, the
# whole analysis) at a given read size: build/bin/voql_scan_bench.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
size=${1:-1000000000}
seed=${2:-1}
build=${BUILD:-$root/build}
out=${OUT:-$here/out}
flavours=${FLAVOURS:-dos os2}
cases=${CASES:-10 50000 flood}
pairs=${PAIRS:-7}
os2Pairs=${OS2_PAIRS:-1}
floodFlavours=${FLOOD_FLAVOURS:-dos}
floodAddresses=160000

if [ -z "${EPOCHREALTIME:-}" ]; then
  echo "bench: needs bash 5 (EPOCHREALTIME)" >&2
  exit 1
fi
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
made=()
cleanup() {
  if [ "${KEEP:-0}" != 1 ] && [ ${#made[@]} -gt 0 ]; then rm -f "${made[@]}"; fi
  rm -f "$out"/bench-*.cfg "$out"/*.VQL "$out/time.txt"
}
trap cleanup EXIT

# Sets log to the log for ADDRESSES and KEYS, generated once and read into
# the page cache.
makeLog() {
  local addresses=$1 keys=$2
  log="$out/bench-$size-$addresses-$keys-$seed.log"
  if [ ! -s "$log" ]; then
    echo "generating $log" >&2
    "$build/bin/voql_log_generator" "$log" "$size" "$addresses" "$seed" "$keys"
  fi
  made+=("$log")
  cat "$log" > /dev/null
}

# Sets gzipped to the log compressed with gzip -1, made once and read into
# the page cache.
makeGzipLog() {
  gzipped="$1.gz"
  if [ ! -s "$gzipped" ]; then
    echo "compressing $1 (gzip -1)" >&2
    gzip -1 -c "$1" > "$gzipped.part"
    mv "$gzipped.part" "$gzipped"
  fi
  made+=("$gzipped")
  cat "$gzipped" > /dev/null
}

# The configuration for a log: ASCII report, both tables.
configFor() {
  local log=$1 cfg
  cfg="$out/bench-$(basename "$log" .log).cfg"
  if [ ${#log} -gt 79 ]; then
    echo "bench: $log is longer than LOGFILE allows (79); set OUT to a shorter directory" >&2
    exit 1
  fi
  printf 'LOGFILE %s\nPKTPATH %s/\nASCIIOUT\nOPTIONS SM\n' "$log" "$out" > "$cfg"
  echo "$cfg"
}

# Runs a command once: prints elapsed seconds, peak RSS in KB and CPU
# seconds. A failed run ends the benchmark.
timed() {
  local start end rss user system
  start=$EPOCHREALTIME
  if ! /usr/bin/time -f '%M %U %S' -o "$out/time.txt" "$@" > /dev/null; then
    echo "bench: failed: $*" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  read -r rss user system < <(tail -n 1 "$out/time.txt")
  awk -v a="$start" -v b="$end" -v r="$rss" -v u="$user" -v s="$system" \
    'BEGIN { printf "%.4f %d %.2f\n", b - a, r, u + s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# N pairs of (command A, command B), taking turns: prints the median of A's
# seconds, of B's seconds and of the ratios B/A, the peak RSS of A and of B
# in KB, and the median of the ratios of B's CPU time to A's.
#   paired N -- A... -- B...
paired() {
  local n=$1 a=() b=() ratios=() cpuRatios=() timesA=() timesB=() peakA=0 peakB=0 ta tb ra rb ca cb
  shift 2
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for _ in $(seq "$n"); do
    read -r ta ra ca < <(timed "${a[@]}")
    read -r tb rb cb < <(timed "${b[@]}")
    timesA+=("$ta") timesB+=("$tb")
    ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", b / a }')")
    cpuRatios+=("$(awk -v a="$ca" -v b="$cb" 'BEGIN { if (a > 0) printf "%.3f", b / a; else print "inf" }')")
    [ "$ra" -gt "$peakA" ] && peakA=$ra
    [ "$rb" -gt "$peakB" ] && peakB=$rb
  done
  echo "$(printf '%s\n' "${timesA[@]}" | median) $(printf '%s\n' "${timesB[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median) $peakA $peakB $(printf '%s\n' "${cpuRatios[@]}" | median)"
}

row() { printf '%-26s %-9s %9s %9s %9s %12s\n' "$@"; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "host: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores;" \
  "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
row "log" "program" "median s" "x wc -l" "CPU x" "peak RSS MB"
for c in $cases; do
  if [ "$c" = flood ]; then
    makeLog "$floodAddresses" ordinary
    ordinary=$log
    makeLog "$floodAddresses" adversarial
    adversarial=$log
    for flavour in $floodFlavours; do
      read -r to ta ratio peakO peakA cpuRatio < <(paired "$pairs" -- "$build/bin/voql-$flavour" "$(configFor "$ordinary")" \
        -- "$build/bin/voql-$flavour" "$(configFor "$adversarial")")
      row "$floodAddresses ordinary" "$flavour" "$to" "" "" "$(megabytes "$peakO")"
      row "$floodAddresses adversarial" "$flavour" "$ta" "" "" "$(megabytes "$peakA")"
      echo "  adversarial / ordinary, median of $pairs pairs: $ratio elapsed, $cpuRatio CPU"
    done
    continue
  fi
  if [ "$c" = gzip ]; then
    makeLog 10 ordinary
    plain=$log
    makeGzipLog "$plain"
    echo "gzip: $(stat -c %s "$gzipped") bytes compressed, $(stat -c %s "$plain") plain"
    if [ "${GZIP_ONLY:-0}" = 1 ]; then
      KEEP=1
      continue
    fi
    for flavour in $flavours; do
      read -r tp tg ratio peakP peakG cpuRatio < <(paired "$pairs" -- "$build/bin/voql-$flavour" "$(configFor "$plain")" \
        -- "$build/bin/voql-$flavour" "$(configFor "$gzipped")")
      row "10 plain" "$flavour" "$tp" "" "" "$(megabytes "$peakP")"
      row "10 gzip -1" "$flavour" "$tg" "$ratio" "$cpuRatio" "$(megabytes "$peakG")"
      awk -v p="$tp" -v g="$tg" -v b="$(stat -c %s "$gzipped")" \
        'BEGIN { printf "  gzip costs %.2f s more per compressed GB (x plain: median of the pairs)\n", (g - p) / (b / 1e9) }'
    done
    continue
  fi
  makeLog "$c" ordinary
  cfg=$(configFor "$log")
  echo "$c addresses: $(stat -c %s "$log") bytes, $(wc -l < "$log") lines"
  for flavour in $flavours; do
    n=$pairs
    [ "$flavour" = os2 ] && n=$os2Pairs
    read -r tw tv ratio _ peak cpuRatio < <(paired "$n" -- wc -l "$log" -- "$build/bin/voql-$flavour" "$cfg")
    row "$c addresses" "wc -l" "$tw" "1.00" "1.00" ""
    row "$c addresses" "$flavour" "$tv" "$ratio" "$cpuRatio" "$(megabytes "$peak")"
  done
done
