#!/usr/bin/env bash
# Fetches the source of the XML parser, Debian's source package expat at a pinned version, into a
# cache folder from which CMake builds it for both targets (Debian has no MinGW build of it).
# apt runs with a sources list and state folders of our own, naming the Debian archive this
# machine already uses, so the system's apt configuration is neither needed nor changed.
set -euo pipefail

package=expat
pinned=2.5.0-1+deb12u2

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${GLOWMENDER_DEPS_CACHE:-$root/build/deps}
dest=$cache/$package
stamp=$dest/.fetched

# The stamp names the version asked for, so a new pin fetches again.
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$pinned" ]; then
    exit 0
fi

# shellcheck disable=SC1091  # the machine's own release file
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# shellcheck disable=SC2016  # apt's own field syntax, not the shell's
archive=$(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' |
    awk -v suite="$codename" '$2 == suite { print $1; exit }')
if [ -z "$codename" ] || [ -z "$archive" ]; then
    echo "fetch-expat: no Debian archive for '$codename' in this machine's apt sources" >&2
    exit 1
fi

apt_dir=$cache/apt
rm -rf "$apt_dir" "$dest"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $codename main" \
    >"$apt_dir/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o Debug::NoLocking=1
    -q
)
# apt drops privileges to its own user for downloads, which cannot write into a root-owned cache.
if [ "$(id -u)" -eq 0 ]; then
    apt_options+=(-o APT::Sandbox::User=root)
fi

echo "Fetching the source package $package $pinned"
apt-get "${apt_options[@]}" update >/dev/null
cd "$apt_dir/download"
if ! apt-get "${apt_options[@]}" source "$package=$pinned" >/dev/null 2>&1; then
    # A point release may drop the pinned version: take the one the archives have, and say so.
    apt-get "${apt_options[@]}" source "$package" >/dev/null
    dsc=$(ls ./*.dsc)
    got=${dsc#./"${package}_"}
    got=${got%.dsc}
    echo "NOTE: $package $pinned is no longer in the archive; building $package $got instead"
else
    got=$pinned
fi

# The library's sources sit in the package's expat/ folder.
extracted=$(find . -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
if [ ! -f "$extracted/expat/lib/xmlparse.c" ] || [ ! -f "$extracted/expat/COPYING" ]; then
    echo "fetch-expat: the source package has no expat/lib/xmlparse.c or expat/COPYING" >&2
    exit 1
fi
mv "$extracted" "$dest"
printf '%s\n%s\n' "$pinned" "$got" >"$stamp"
rm -rf "$apt_dir"
