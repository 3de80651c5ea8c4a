#!/usr/bin/env bash
# Runs every test binary of a build once whole, in shuffled order, beside CTest's one
# process per test: state one test leaves behind shows up as another test's failure.
#   scripts/shuffled-tests.sh BUILD_DIR SEED [JOBS]
# The seed is printed first; the same seed gives the same order.
set -u
build=$(cd "${1:?build folder}" && pwd) || exit 2
seed=${2:?seed}
jobs=${3:-8}
echo "shuffled test runs: seed $seed (again with: make test GTEST_SEED=$seed)"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run() {
    local bin=$1 name
    name=$(basename "$bin")
    # The working folder CTest uses, so relative fixtures resolve the same.
    if (cd "$build" && "$bin" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) \
        >"$logs/$name.log" 2>&1; then
        echo "  ok      $name"
    else
        echo "  FAILED  $name (seed $seed)"
        tail -n 60 "$logs/$name.log"
        touch "$logs/$name.failed"
    fi
}
export -f run
export build seed logs
find "$build" -maxdepth 1 -type f -name 'test_*' -perm -u+x 2>/dev/null | sort -u |
    xargs -r -P "$jobs" -I{} bash -c 'run "$@"' _ {}
if compgen -G "$logs/*.failed" >/dev/null; then
    echo "shuffled test runs failed (seed $seed)"
    exit 1
fi
