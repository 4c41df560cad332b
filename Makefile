# The two first commands of the README: `make demo` and `make test`.
# `make install PREFIX=DIR` installs the plug-in, its server, kavhost and
# bapmake below DIR; `make package` builds the two Debian packages in BUILD.
# Only `make setup` and `make demo` install missing Debian packages; every
# other target names them and the command that installs them.
BUILD     ?= build
PREFIX    ?= /usr/local
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc)
CMAKE_ARGS ?=

# What the demo runs: the product, without the tests and benchmarks.
DEMO_TARGETS = kav_pi kavserverd kavhost bapmake kav_translations

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(CMAKE_ARGS) > /dev/null

# The build's own make prints no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

.PHONY: all setup deps configure build test test-whole demo bench clean pot sanitize fuzz tsan install package

all: build

setup:
	@tools/setup-deps.sh

deps:
	@tools/setup-deps.sh --check

configure: deps
	@$(CONFIGURE)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE whole

# Each test program run whole once, as a developer runs it by hand.
test-whole: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L whole

# Stripped, as a distribution installs programs; `cmake --install BUILD`
# installs them with their symbols.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip

package: build
	@cmake --build $(BUILD) --target package

demo: setup
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@tools/demo.sh $(BUILD)

bench: build
	@tools/run-benchmarks.sh $(BUILD)

pot: configure
	@cmake --build $(BUILD) --target kav_pot

sanitize: deps
	@tools/run-sanitizers.sh build-asan $(JOBS)

fuzz: deps
	@tools/run-fuzzers.sh build-fuzz $(JOBS)

tsan: deps
	@tools/run-tsan.sh build-tsan $(JOBS)

clean:
	@rm -rf $(BUILD)
