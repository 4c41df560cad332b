# The two first commands of the README: `make demo` and `make test`.
# `make install PREFIX=DIR` installs the plug-in, its server, kavhost and
# bapmake below DIR; `make package` builds the Debian package in BUILD.
BUILD     ?= build
PREFIX    ?= /usr/local
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all setup configure build test demo bench clean pot sanitize fuzz tsan install package

all: build

setup:
	@tools/setup-deps.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cmake --build $(BUILD) --target package

demo: build
	@tools/demo.sh $(BUILD)

bench: build
	@tools/run-benchmarks.sh $(BUILD)

pot: configure
	@cmake --build $(BUILD) --target kav_pot

sanitize: setup
	@tools/run-sanitizers.sh build-asan $(JOBS)

fuzz: setup
	@tools/run-fuzzers.sh build-fuzz $(JOBS)

tsan: setup
	@tools/run-tsan.sh build-tsan $(JOBS)

clean:
	@rm -rf $(BUILD)
