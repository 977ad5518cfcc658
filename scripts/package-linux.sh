#!/usr/bin/env bash
# Builds the Linux x64 quillfern a host ships (docs/linux.md, "Shipping on Linux"), and checks
# that it needs nothing beyond the Debian run-time packages the guide lists:
#
#   DIR/bin/linux-x64/quillfern    the X11 build, Release, without debugging symbols; the host
#                                  kit (clients/node) runs it from its own bin/linux-x64/
#
# The check reads the libraries the executable names itself (its ELF NEEDED entries): each
# must resolve and belong to one of the listed packages, whose own dependencies bring the
# rest. `--check FILE` runs the check alone on an executable built elsewhere.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

# The Debian 12 packages of the libraries quillfern links, as the guide lists them.
runtime_packages=(libc6 libstdc++6 libgcc-s1 libx11-6 libxtst6 libxrandr2 libglib2.0-0 libatspi2.0-0)

usage() {
  echo "usage: scripts/package-linux.sh --out DIR | --check FILE" >&2
  exit 2
}
fail() { echo "package-linux: $*" >&2; exit 1; }

# The Debian package a library file belongs to; with merged /usr a file can be recorded under
# /usr/lib while the loader reports /lib, or the other way round.
owner_of() {
  local file="$1" real candidate
  real="$(readlink -f "$file")"
  for candidate in "$file" "$real" "/usr$file" "/usr$real" "${file#/usr}" "${real#/usr}"; do
    [ -n "$candidate" ] || continue
    dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
  done
  return 1
}

check() {
  local file="$1" needed library path package missing=0
  [ -f "$file" ] || fail "$file does not exist"
  readelf -h "$file" 2>/dev/null | grep -q 'Machine:.*X86-64' || fail "$file is not an x86-64 executable"
  if ldd "$file" | grep -q 'not found'; then
    ldd "$file" | grep 'not found' >&2
    fail "$file needs libraries this machine lacks"
  fi
  needed="$(objdump -p "$file" | awk '$1 == "NEEDED" { print $2 }')"
  [ -n "$needed" ] || fail "$file names no libraries: not a dynamically linked executable"
  for library in $needed; do
    path="$(ldd "$file" | awk -v l="$library" '$1 == l { print $3 }')"
    [ -n "$path" ] || fail "$library does not resolve"
    package="$(owner_of "$path")" || { echo "  $library ($path) belongs to no Debian package" >&2; missing=1; continue; }
    if [[ " ${runtime_packages[*]} " != *" $package "* ]]; then
      echo "  $library comes from $package, which the run-time packages do not list" >&2
      missing=1
    fi
  done
  [ "$missing" = 0 ] || fail "$file needs more than: ${runtime_packages[*]}"
  echo "checked $file: needs $(echo $needed | tr '\n' ' ')— all from ${runtime_packages[*]}"
}

out="" check_only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="${2:?}"; shift 2 ;;
    --check) check_only="${2:?}"; shift 2 ;;
    *) usage ;;
  esac
done
if [ -n "$check_only" ]; then
  check "$check_only"
  exit 0
fi
[ -n "$out" ] || usage
[ "$(uname -s)" = Linux ] && [ "$(uname -m)" = x86_64 ] || fail "builds on Linux x86-64"

work="${QF_PACKAGE_BUILD_DIR:-$top/build-package}/linux-x64"
configure_args=(-DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCH=OFF)
if command -v ccache >/dev/null; then
  configure_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$work"
echo "building quillfern in $work"
cmake -S "$top" -B "$work" "${configure_args[@]}" >"$work.configure.log" 2>&1 ||
  fail "configuring failed; see $work.configure.log"
cmake --build "$work" -j "$(getconf _NPROCESSORS_ONLN)" --target quillfern >"$work.build.log" 2>&1 ||
  fail "building failed; see $work.build.log"
grep -q '^QF_X11:BOOL=ON' "$work/CMakeCache.txt" ||
  fail "the build is not the X11 platform (its development packages are missing: run scripts/setup.sh)"
mkdir -p "$out/bin/linux-x64"
binary="$out/bin/linux-x64/quillfern"
strip -o "$binary" "$work/quillfern"
check "$binary"
echo "artefact in $out: copy bin/linux-x64/quillfern into the host kit's bin/linux-x64/"
