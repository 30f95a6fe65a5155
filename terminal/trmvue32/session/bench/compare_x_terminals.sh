#!/bin/sh
# Side-by-side timing under a private Xvfb: the terminal program (through a telnet session
# from the scripted host) and two other X terminals (each running cat on the same stream in
# a file), for the four screen-sized streams at 80x24 and 132x50. Prints MB/s for each and our
# ratio to each. The other terminals' time is their run with the stream less their run with
# the end marker alone (their start-up). Needs Xvfb, urxvt (rxvt-unicode) and st (stterm).
# Usage: compare_x_terminals.sh BUILD_DIR [megabytes] [runs]
set -eu
build=${1:?build directory}
mb=${2:-20}
runs=${3:-3}
bench="$build/bin/trmvue32_session_throughput"
work=$(mktemp -d /tmp/xterm-compare-XXXXXX)

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

now() { date +%s.%N; }
# Seconds one command takes.
timed() { t0=$(now); "$@" >/dev/null 2>&1 || true; t1=$(now); echo "$t1 - $t0" | bc -l; }

printf 'END-OF-STREAM\r\n' >"$work/empty"
for kind in lines sgr addressed redraw; do
  for size in 80x24 132x50; do
    TRMVUE32_BENCH_DUMP="$work/stream" "$bench" scripted "$mb" "$kind" "$size"
    bytes=$(stat -c %s "$work/stream")
    cols=${size%x*}; rows=${size#*x}
    for run in $(seq "$runs"); do
      ours=$(TRMVUE32_BENCH_X11=1 "$bench" scripted "$mb" "$kind" "$size" |
             sed -n 's/.* \([0-9.]*\) MB\/s.*/\1/p')
      u0=$(timed urxvt -geometry "$size" -e cat "$work/empty")
      u1=$(timed urxvt -geometry "$size" -e cat "$work/stream")
      s0=$(timed st -g "$size" -e cat "$work/empty")
      s1=$(timed st -g "$size" -e cat "$work/stream")
      urxvt=$(echo "$bytes / 1000000 / ($u1 - $u0)" | bc -l)
      st=$(echo "$bytes / 1000000 / ($s1 - $s0)" | bc -l)
      printf '%-9s %-6s run %s: ours %6.1f  urxvt %6.1f  st %6.1f MB/s  (%.1fx, %.1fx)\n' \
        "$kind" "$size" "$run" "$ours" "$urxvt" "$st" \
        "$(echo "$ours / $urxvt" | bc -l)" "$(echo "$ours / $st" | bc -l)"
    done
  done
done
