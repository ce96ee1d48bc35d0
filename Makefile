# Front door: `make run` and `make test` work on a fresh Debian/Ubuntu machine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# Seconds for all fuzz targets together; each runs for its share.
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test bench fuzz package screenshot clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	@scripts/run

test: build
	ctest --preset release
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan
	scripts/check-package

bench: build
	@scripts/bench

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz $(FUZZ_SECONDS)

package: build
	cmake --build --preset release --target package

screenshot: build
	scripts/screenshot

clean:
	rm -rf build
