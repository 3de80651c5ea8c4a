#!/usr/bin/env bash
# Runs the client headless on the demo content. The data folder is kept between
# runs; FRESH=1 starts over.
set -euo pipefail
build=${1:-build/release}
data=${DATA:-run-data}
content=${CONTENT:-$build/demo-content}
frames=${FRAMES:-120}
if [ "${FRESH:-0}" = "1" ]; then rm -rf "$data"; fi
mkdir -p "$data" "$content"
exec "$build/app/corva" --data "$data" --content "$content" --frames "$frames"
