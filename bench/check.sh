#!/usr/bin/env bash
# Times `--check` on configurations of junk lines and shows its peak memory,
# to see that both stay flat per line: the time linear in the lines, the
# memory that of a 10-line configuration.
#
#   bench/check.sh [LINES...]        (default: 10 3000000 20000000)
#
# Kinds of junk (KIND, default "short"):
#   short   one letter a line, each an unknown first word or a bare keyword
#           (6 MB for 3 million lines)
#   mixed   slips of keywords, repeated keywords, words behind values and
#           lines of 300 characters in turn, every line a finding
#
# Each size runs once as is and once under `ulimit -v` (LIMIT_KB, default
# 100000): the exit code must be 0, 1 or 2 in both. Environment: BUILD
# (build directory, default build), FLAVOUR (default dos), OUT (work
# directory, default bench/out; the configurations are deleted afterwards
# unless KEEP=1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-$root/build}
flavour=${FLAVOUR:-dos}
kind=${KIND:-short}
limit=${LIMIT_KB:-100000}
out=${OUT:-$here/out}
program=$build/bin/voql-$flavour
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
[ $# -gt 0 ] || set -- 10 3000000 20000000
mkdir -p "$out"
: > "$out/binkd.log"

junk() {
  local lines=$1
  case $kind in
    short)
      awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++) printf "%c\n", 97 + (i * 7) % 26 }' ;;
    mixed)
      awk -v n="$lines" 'BEGIN {
        long = sprintf("%300s", ""); gsub(/ /, "q", long)
        k[0] = "PKTPAHT in"; k[1] = "OPTIONS xyz"; k[2] = "SYSOP Joe"
        k[3] = "LOGFILE binkd.log tail"; k[4] = long; k[5] = "SU Weekly"
        for (i = 0; i < n; i++) print k[i % 6] }' ;;
    *) echo "unknown KIND $kind" >&2; exit 1 ;;
  esac
}

printf '%-10s %-8s %9s %9s %10s %5s\n' lines limit seconds "peak KB" "output B" exit
for lines in "$@"; do
  config=$out/junk-$kind-$lines.cfg
  { echo "LOGFILE $out/binkd.log"; echo "ADDRESS 2:5020/100"; echo "PKTPATH $out"; junk "$lines"; } > "$config"
  for limited in no yes; do
    stats=$out/time.txt
    set +e
    if [ $limited = yes ]; then
      ( ulimit -v "$limit"; /usr/bin/time -f '%e %M' -o "$stats" "$program" --check "$config" > "$out/findings.txt" 2> "$out/errors.txt" )
    else
      /usr/bin/time -f '%e %M' -o "$stats" "$program" --check "$config" > "$out/findings.txt" 2> "$out/errors.txt"
    fi
    code=$?
    set -e
    read -r seconds peak < <(tail -n 1 "$stats")
    shown=$([ $limited = yes ] && echo "$limit" || echo -)
    printf '%-10s %-8s %9s %9s %10s %5s\n' "$lines" "$shown" "$seconds" "$peak" "$(stat -c %s "$out/findings.txt")" "$code"
    [ -s "$out/errors.txt" ] && sed -n 1,2p "$out/errors.txt" | sed 's/^/    stderr: /'
  done
  [ "${KEEP:-0}" = 1 ] || rm -f "$config"
done
rm -f "$out/findings.txt" "$out/errors.txt" "$out/time.txt" "$out/binkd.log"
