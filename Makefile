# Front door for developers and CI. Every target first installs what this machine lacks.
SHELL := /bin/bash
.DEFAULT_GOAL := build

WINDOWS := build/windows
NATIVE := build/native

.PHONY: deps build build-windows build-native test demo bench dist play clean

deps:
	@scripts/install-deps.sh

build-windows: deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows

build-native: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native

build: build-windows build-native

# Every test of both builds; fails when any of them does.
test: build
	@ctest --preset native
	@ctest --preset windows

# The plugin in the stand-in game, playing the demo scenario.
demo: build-windows
	@scripts/demo.sh $(WINDOWS)

# The pattern-scanner benchmark, over a 96 MiB image of real machine code: figures, not a test.
bench: build-native
	@$(NATIVE)/bench/pattern_bench

# The release zip, built from the plugin the tests run, copied to dist/.
dist: build-windows
	@mkdir -p dist
	@cp $(WINDOWS)/dist/Glowmender-$$(cat VERSION).zip dist/
	@echo "dist/Glowmender-$$(cat VERSION).zip"

# The stand-in game, interactive: edit the sample files it names, press F10 in this terminal.
# The play folder keeps the edits between sessions; RESET=1 starts again from the samples.
play: build-windows
	@scripts/play.py --build $(WINDOWS) $(if $(filter 1,$(RESET)),--reset)

clean:
	rm -rf build dist
