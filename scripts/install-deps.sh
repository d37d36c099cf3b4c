#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the tests, the demo and the release need and
# this machine lacks; does nothing when all of it is there.
set -euo pipefail

packages=(
    make cmake ninja-build g++              # native build of the core, tests and benchmarks
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev  # the plugin itself
    wine wine64                             # runs the plugin and its stand-ins on Linux
    googletest libbenchmark-dev             # unit tests (both builds) and benchmarks
    python3                                 # end-to-end test driver and build helpers
    tmux                                    # play mode and the demo tested in a real terminal
    zip unzip util-linux                    # release archive; flock for the Wine prefix
    strip-nondeterminism                    # the release archive, byte for byte the same each build
    python3-pefile                          # tests and build helpers read the PE images
    clang-format shellcheck pyflakes3       # make lint: C++ formatting, shell and Python checks
    dpkg-dev debian-archive-keyring         # apt-get source of the XML parser (fetch-expat.sh)
    libxxhash-dev                           # content hashes for live editing (header-only use)
    chromium                                # the checker's day report, loaded in a browser by its tests
)

# npm packs the XML conformance suite (fetch-xmltest.sh): Debian's, unless Node.js brought its own.
if ! command -v npm >/dev/null 2>&1; then
    packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        as_root=(env)
    else
        as_root=(sudo env)
    fi
    "${as_root[@]}" apt-get update
    "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Sources that Debian ships no MinGW build of, built by CMake for both targets.
"$(dirname "${BASH_SOURCE[0]}")/fetch-expat.sh"
# Test data for the native tests of the XML check.
"$(dirname "${BASH_SOURCE[0]}")/fetch-xmltest.sh"
