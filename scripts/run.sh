#!/usr/bin/env bash
# make run: starts the loopback game server on a free port, runs the headless client on
# the demo content against it, stops the server and exits with the client's status.
# The data folder is created only when missing and kept between runs, so the first run
# unpacks the content and later runs skip that; FRESH=1 starts over. FRAMES=N stops the
# client after N frames; otherwise the demo quits by itself (SECONDS_LIMIT caps the run).
set -euo pipefail

build=${1:-build/release}
data=${DATA:-run-data}
content=${CONTENT:-$build/demo-content}
corva=$build/app/corva
server=$build/tools/gameserver/gameserver

for f in "$corva" "$server" "$content/zip.json"; do
  if [ ! -e "$f" ]; then
    echo "run: $f is missing; build first (make run does)" >&2
    exit 1
  fi
done

if [ "${FRESH:-0}" = "1" ] && [ -e "$data" ]; then
  rm -rf "$data"
  echo "run: FRESH=1: the data folder $data was removed"
fi
if [ -d "$data" ]; then
  echo "run: using the data folder $data"
else
  mkdir -p "$data"
  echo "run: created the data folder $data"
fi

work=$(mktemp -d)
server_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server runs until its input closes; the port is chosen by the system.
mkfifo "$work/server.in"
"$server" <"$work/server.in" >"$work/server.out" 2>&1 &
server_pid=$!
exec 3>"$work/server.in"
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "run: the game server did not start:" >&2
  cat "$work/server.out" >&2
  exit 1
fi
echo "run: game server listening on 127.0.0.1:$port"

if [ -n "${FRAMES:-}" ]; then
  limit=(--frames "$FRAMES")
else
  limit=(--seconds "${SECONDS_LIMIT:-60}")
fi

set +e
"$corva" --data "$data" --content "$content" --server "127.0.0.1:$port" "${limit[@]}" 2>&1 |
  tee "$work/corva.log"
status=${PIPESTATUS[0]}
set -e

echo quit >&3
exec 3>&-
wait "$server_pid" 2>/dev/null || true
server_pid=""

echo
echo "run: ---- summary ----"
if grep -q "Unzip Finish" "$work/corva.log"; then
  echo "run: the content packages were unpacked into $data (first run)"
elif grep -q "解压过并且md5相等" "$work/corva.log"; then
  echo "run: the content in $data is up to date: the unpack was skipped"
else
  echo "run: the content was neither unpacked nor found in place"
fi
grep -o "demo: .*" "$work/corva.log" | sed 's/^/run:   /' || true
echo "run: corva exited with status $status"
exit "$status"
