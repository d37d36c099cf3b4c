# Front door for developers and CI. Every target first installs what this machine lacks.
SHELL := /bin/bash
.DEFAULT_GOAL := build

WINDOWS := build/windows
NATIVE := build/native
# Where `make dist` puts the zip and `make play` its game folder (`make demo` takes DEMO_DIR).
DIST_DIR := dist
PLAY_DIR := $(WINDOWS)/play-game
# Arguments for the benchmark, e.g. BENCH_ARGS=--quick for a small image and one short run.
BENCH_ARGS :=

.PHONY: deps build build-windows build-native test test-native test-windows lint demo bench dist play clean

deps:
	@scripts/install-deps.sh

# One configuration and build of a tree at a time (TREE.lock): two make commands at once, as the
# README test runs them, would otherwise write the tree's generated files together.
build-windows: deps
	@mkdir -p build
	@flock $(WINDOWS).lock sh -c 'cmake --preset windows >/dev/null && cmake --build --preset windows'

build-native: deps
	@mkdir -p build
	@flock $(NATIVE).lock sh -c 'cmake --preset native >/dev/null && cmake --build --preset native'

build: build-windows build-native

# Every test of both builds; fails when any of them does. One ctest run takes the tests of both
# trees (build/CTestTestfile.cmake names them), side by side, and prints each one's result as it
# ends. Most of them wait for the clock, so more of them run at once than there are cores: twice
# as many, up to 28; more would starve the real-time runs of a smaller machine.
TEST_JOBS := $(shell cores=$$(nproc 2>/dev/null || echo 2); jobs=$$((cores * 2)); \
	echo $$((jobs > 28 ? 28 : jobs)))
test: build
	@printf 'subdirs("native")\nsubdirs("windows")\n' > build/CTestTestfile.cmake
	@ctest --test-dir build --output-on-failure --no-tests=error -j $(TEST_JOBS)

test-native:
	@ctest --preset native

test-windows:
	@ctest --preset windows

# The plugin in the stand-in game, playing the demo scenario. Only what it plays is built, and a
# tree's first demo makes its Wine prefix meanwhile.
demo: deps
	@mkdir -p build
	@flock $(WINDOWS).lock cmake --preset windows >/dev/null
	@scripts/demo.sh --build $(WINDOWS)

# The pattern-scanner benchmark, over a 96 MiB image of real machine code, and live editing's
# tick cost and latency in the stand-in game under Wine: figures, not a test.
bench: build-native build-windows
	@scripts/bench.sh $(NATIVE) $(WINDOWS) $(BENCH_ARGS)

# The release zip, built from the plugin the tests run, copied to dist/.
dist: build-windows
	@mkdir -p $(DIST_DIR)
	@cp $(WINDOWS)/dist/Glowmender-$$(cat VERSION).zip $(DIST_DIR)/
	@echo "$(DIST_DIR)/Glowmender-$$(cat VERSION).zip"

# The stand-in game, interactive: edit the sample files it names, press F10 in this terminal.
# The play folder keeps the edits between sessions; RESET=1 starts again from the samples,
# moving the earlier files into a dated folder in the play folder. A
# PLAY_DIR must be new, empty or one play mode made (its marker file says so).
play: build-windows
	@scripts/play.py --build $(WINDOWS) --folder $(PLAY_DIR) $(if $(filter 1,$(RESET)),--reset)

# Formatting and linters over the sources; CI runs this before the build.
lint: deps
	@scripts/lint.sh

clean:
	rm -rf build dist
