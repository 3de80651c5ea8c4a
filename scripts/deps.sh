#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need.
# Idempotent: installs only what is missing; safe to run on every `make`.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libluajit2-5.1-dev lua-lpeg-dev lua-cjson
  rapidjson-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  libsqlite3-dev libprotobuf-dev protobuf-compiler
  libzip-dev liblz4-dev libpng-dev libjpeg62-turbo-dev
  libcpp-httplib-dev libfreetype-dev fonts-dejavu-core libicu-dev
  # Navigation meshes (Recast builds them, Detour answers the queries).
  librecast-dev
  # The ray-plane and ray-sphere cross-checks of the physics casts (headers only).
  libglm-dev
  # The border outline cross-check (its independent polygon union).
  python3-shapely
  # The road table cross-check (its independent shortest paths).
  python3-networkx
  python3 python3-numpy python3-scipy pngcheck unzip zip file openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
