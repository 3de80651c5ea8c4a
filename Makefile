# The two commands a new user needs: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps build-dev build-release build-fuzz test fuzz run bench format clean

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

# Unit tests, then a short smoke run of every fuzz target.
test: build-dev build-fuzz
	@ctest --preset dev
	@ctest --preset fuzz

# A longer fuzz run: make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 120
fuzz: deps
	@cmake --preset fuzz -DCORVA_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@ctest --preset fuzz

run: build-release
	@bash scripts/run.sh build/release

bench: build-release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || true; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
