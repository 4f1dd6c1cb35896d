#!/usr/bin/env bash
# Idle means idle, measured as a user meets it: the program is started under
# Xvfb with a window manager and a picture open (4000 x 3000 by default),
# left alone until its window has settled, then its CPU time over 10 s of
# idle is read from /proc (user + system, all threads) together with its
# resident memory once a second. Goal: at most 1 % of a core, resident
# memory steady.
#
# With IDLE_AFTER_REPLAY=1 an event file is replayed beside the picture and
# its report closed (Enter) before the idle seconds: idle after a replay is
# idle too.
#
# usage: bench/idle_cpu.sh [program] [display] [width] [height] [seconds]
#   program  the built program (default build-bench/lorvane, else build/lorvane)
#   display  an X display number free for the run (default 99)
# The machine's load average is printed with the figures: other work on it
# does not count against the program (its own CPU time is read), but it
# slows the settling.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-}
if [ -z "$prog" ]; then
  prog=$here/build-bench/lorvane
  [ -x "$prog" ] || prog=$here/build/lorvane
fi
disp=${2:-99}
w=${3:-4000}
h=${4:-3000}
secs=${5:-10}
[ -x "$prog" ] || { echo "no program at $prog" >&2; exit 2; }

work=$(mktemp -d /tmp/lorvane_idle.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The picture: soft bands of colour, so that nothing about it is uniform.
python3 - "$work/picture.png" "$w" "$h" <<'EOF'
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
raw = bytearray()
for y in range(h):
    raw.append(0)
    g = (y * 255 // max(h - 1, 1)) & 0xFF
    row = bytearray(3 * w)
    row[0::3] = bytes((x * 7 // 16) & 0xFF for x in range(w))
    row[1::3] = bytes([g]) * w
    row[2::3] = bytes(((x + y) // 9) & 0xFF for x in range(w))
    raw += row
def chunk(tag, data):
    c = struct.pack(">I", len(data)) + tag + data
    return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
EOF

# Private settings, so that no user setting is read or written.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

Xvfb ":$disp" -screen 0 1600x1000x24 >/dev/null 2>&1 &
pids+=($!)
sleep 2
DISPLAY=":$disp" openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
files=("$work/picture.png")
[ "${IDLE_AFTER_REPLAY:-0}" = 1 ] && files+=("$here/tests/data/fuzz/event_file/ok_thumbnail_and_section.le5")
DISPLAY=":$disp" QT_QPA_PLATFORM=xcb "$prog" "${files[@]}" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")

# Settled: the program's windows are up (the picture's is inside the main
# one) and the process has stopped working hard (at most 5 % of a core over
# a second), or 120 s have passed.
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$app/status"; }
for _ in $(seq 120); do
  kill -0 "$app" 2>/dev/null || { echo "the program ended early:" >&2; cat "$work/out.log" >&2; exit 1; }
  a=$(cpu); sleep 1; b=$(cpu)
  if DISPLAY=":$disp" xdotool search --pid "$app" >/dev/null 2>&1 && [ $((b - a)) -le $((ticks / 20)) ]; then
    break
  fi
done
sleep 2
# The replay has ended: its report goes, as a user closes it.
if [ "${IDLE_AFTER_REPLAY:-0}" = 1 ]; then
  DISPLAY=":$disp" xdotool key Return
  sleep 2
fi

c0=$(cpu); t0=$(date +%s.%N)
samples=()
for _ in $(seq "$secs"); do
  sleep 1
  samples+=("$(rss)")
done
c1=$(cpu); t1=$(date +%s.%N)

awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v w="$w" -v h="$h" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v after="$([ "${IDLE_AFTER_REPLAY:-0}" = 1 ] && echo ', after a replay')" -v rss="${samples[*]}" 'BEGIN {
  n = split(rss, r, " "); lo = r[1]; hi = r[1]
  for (i = 2; i <= n; ++i) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
  secs = t1 - t0; used = (c1 - c0) / hz
  printf "idle %dx%d picture%s: %.2f s of CPU in %.1f s = %.2f %% of a core (goal at most 1 %%)\n", w, h, after, used, secs, 100 * used / secs
  printf "resident memory over the idle seconds: %.1f .. %.1f MB (swing %.1f MB)\n", lo / 1024, hi / 1024, (hi - lo) / 1024
  printf "machine load average: %s\n", load
}'
