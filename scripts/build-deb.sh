#!/usr/bin/env bash
# build-deb.sh [OUT]: builds the Debian packages tarnex and tarnex-kiosk
# (dpkg-buildpackage -us -uc -b) from a copy of this tree in OUT/src, so the
# clone itself gets no build files. The .deb files land in OUT (default
# build-deb/ in the clone). Only the programs are compiled, not the tests.
# Checks the packaging tools and build dependencies first (installs the
# missing ones as root; as a plain user it names them and stops).
# TARNEX_DEB_JOBS sets the number of compile jobs (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build-deb}")
bash "$here/scripts/install-deps.sh" deb

# One version: the CMake project's. debian/changelog must name the same.
version=$(sed -n 's/^project(tarnex VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
changelog=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
if [ "$version" != "$changelog" ]; then
  echo "build-deb: CMakeLists.txt says version $version, debian/changelog $changelog;" \
    "add a changelog entry for $version first (dch -v $version)" >&2
  exit 1
fi

mkdir -p "$out"
rm -rf "$out/src"
rm -f "$out"/tarnex*_"$version"_*.deb "$out"/tarnex_"$version"_*.{changes,buildinfo}
mkdir "$out/src"
tar -C "$here" --exclude=./.git --exclude='./build*' --exclude=./run -cf - . |
  tar -C "$out/src" -xf -

jobs=${TARNEX_DEB_JOBS:-$(nproc)}
echo "build-deb: building tarnex $version in $out/src with $jobs jobs"
(cd "$out/src" && dpkg-buildpackage -us -uc -b -j"$jobs")
echo "build-deb: packages in $out:"
ls -1 "$out"/*_"$version"_*.deb
