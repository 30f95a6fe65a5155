#!/bin/sh
# Side-by-side timing under a private Xvfb, as a user compares terminals: each one runs a telnet
# session to the scripted host (the bench program's, sending the same stream on loopback), ours
# with its own telnet, urxvt and st with Debian's telnet client, for the four screen-sized
# streams at 80x24 and 132x50. Prints MB/s for each and our ratio to each. Ours is timed from
# the connect to the last line painted, with the host in its own process. The others' time is
# their run with the stream less their run with the end marker alone (their start-up and the
# connect), against the host run alone (TRMVUE32_BENCH_SERVE), which half-closes right behind
# the last byte so that telnet ends when it has read it. As a note it also times urxvt and st
# running cat on the stream in a file: their pseudo-terminal path without telnet.
# Needs Xvfb, urxvt (rxvt-unicode), st (stterm) and telnet (inetutils-telnet).
# Usage: compare_x_terminals.sh BUILD_DIR [megabytes] [runs]
# (KINDS and SIZES in the environment choose fewer streams or sizes.)
set -eu
build=${1:?build directory}
mb=${2:-20}
runs=${3:-3}
bench="$build/bin/trmvue32_session_throughput"
work=$(mktemp -d /tmp/xterm-compare-XXXXXX)
hosts=""

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
stop_hosts() { for h in $hosts; do kill "$h" 2>/dev/null || true; done; hosts=""; }
trap 'stop_hosts; kill "$server" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

now() { date +%s.%N; }
# Seconds one command takes (a run cut off after five minutes shows as that long).
timed() { t0=$(now); timeout 300 "$@" >/dev/null 2>&1 || true; t1=$(now); echo "$t1 - $t0" | bc -l; }
# The stream and the host need no display.
headless() { env -u DISPLAY "$@"; }
# Starts a scripted host serving MEGABYTES of KIND at SIZE; its port is left in $port.
start_host() {
  rm -f "$work/port"
  # env runs the host in its own place, so $! is the host's id.
  env -u DISPLAY TRMVUE32_BENCH_SERVE="$work/port" "$bench" scripted "$1" "$2" "$3" \
    >/dev/null 2>&1 &
  hosts="$hosts $!"
  for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
  port=$(cat "$work/port")
}
rate() { echo "$bytes / 1000000 / ($2 - $1)" | bc -l; }

printf 'END-OF-STREAM\r\n' >"$work/empty"
for kind in ${KINDS:-lines sgr addressed redraw}; do
  for size in ${SIZES:-80x24 132x50}; do
    TRMVUE32_BENCH_DUMP="$work/stream" headless "$bench" scripted "$mb" "$kind" "$size"
    bytes=$(stat -c %s "$work/stream")
    start_host "$mb" "$kind" "$size"
    stream_port=$port
    start_host 0 "$kind" "$size"
    empty_port=$port
    for run in $(seq "$runs"); do
      ours=$(TRMVUE32_BENCH_X11=1 timeout 300 "$bench" scripted "$mb" "$kind" "$size" |
             sed -n 's/.* \([0-9.]*\) MB\/s.*/\1/p')
      u0=$(timed urxvt -geometry "$size" -e telnet 127.0.0.1 "$empty_port")
      u1=$(timed urxvt -geometry "$size" -e telnet 127.0.0.1 "$stream_port")
      s0=$(timed st -g "$size" -e telnet 127.0.0.1 "$empty_port")
      s1=$(timed st -g "$size" -e telnet 127.0.0.1 "$stream_port")
      urxvt=$(rate "$u0" "$u1")
      st=$(rate "$s0" "$s1")
      # The note: the same terminals reading the stream from cat on their pseudo-terminal.
      p0=$(timed urxvt -geometry "$size" -e cat "$work/empty")
      p1=$(timed urxvt -geometry "$size" -e cat "$work/stream")
      q0=$(timed st -g "$size" -e cat "$work/empty")
      q1=$(timed st -g "$size" -e cat "$work/stream")
      printf '%-9s %-6s run %s: ours %6.1f  urxvt %6.1f  st %6.1f MB/s  (%.1fx, %.1fx)' \
        "$kind" "$size" "$run" "$ours" "$urxvt" "$st" \
        "$(echo "$ours / $urxvt" | bc -l)" "$(echo "$ours / $st" | bc -l)"
      printf '  [cat on a pty: urxvt %.1f  st %.1f]\n' "$(rate "$p0" "$p1")" "$(rate "$q0" "$q1")"
    done
    stop_hosts
  done
done
