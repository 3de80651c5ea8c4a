# The two commands a new user needs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps build-dev build-release build-fuzz build-tsan tsan check-layers check-format test fuzz run bench format clean

deps:
	@bash scripts/deps.sh

build-dev: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# The test programs that run threads, under ThreadSanitizer.
build-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)

# Every #include against the allowed directions between folders.
check-layers:
	@bash scripts/check-layers.sh

# Every C++ file as `make format` leaves it.
check-format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror || \
	  { echo "check-format: run make format" >&2; exit 1; }

# Include directions, unit tests (one process per test), then each test binary once whole
# in a shuffled order, then a short smoke run of every fuzz target, then the threaded tests
# under ThreadSanitizer. The shuffle seed is random unless given (make test GTEST_SEED=123)
# and printed, so a failing order can be run again.
GTEST_SEED ?= $(shell shuf -i 1-99999 -n 1)
test: check-layers check-format build-dev build-fuzz build-tsan
	@ctest --preset dev
	@bash scripts/shuffled-tests.sh build/dev $(GTEST_SEED) $(JOBS)
	@ctest --preset fuzz
	@$(TSAN_RUN) ctest --preset tsan

# The threaded tests under ThreadSanitizer: make tsan. Its shadow memory needs the address
# layout unrandomised on kernels that randomise mappings widely.
TSAN_RUN = setarch $(shell uname -m) -R
tsan: build-tsan
	@$(TSAN_RUN) ctest --preset tsan

# A longer fuzz run: make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 120
fuzz: deps
	@cmake --preset fuzz -DCORVA_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@ctest --preset fuzz

run: build-release
	@bash scripts/run.sh build/release

# Every benchmark runs; any that fails (or none found) fails the target.
bench: build-release
	@status=0; found=0; \
	for b in build/release/bench/bench_*; do \
	  [ -x "$$b" ] || continue; found=1; \
	  "$$b" || { echo "make bench: $$b failed" >&2; status=1; }; \
	done; \
	[ $$found = 1 ] || { echo "make bench: no benchmark programs in build/release/bench" >&2; status=1; }; \
	exit $$status

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
