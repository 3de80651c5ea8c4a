# The two commands a new user needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
FRAMES ?= 120

.PHONY: deps build-dev build-release test run bench format clean

deps:
	@bash scripts/deps.sh

build-dev: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

test: build-dev
	@ctest --preset dev

run: build-release
	@bash scripts/run.sh build/release

bench: build-release
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || true; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
