#!/usr/bin/env bash
# Builds the artefacts a host application embeds, universal (x86_64 and arm64), checks every
# slice and its minimum system, and signs them when asked (docs/shipping-macos.md):
#
#   DIR/bin/quillfern                                       x86_64 from 10.12, arm64 from 11.0
#   DIR/perchlet.app                                        from 11.0, its Info.plist from dock/Info.plist.in
#   DIR/tollbeck/prebuilds/darwin-x64+arm64/tollbeck.node   from 11.0, as node-gyp-build loads it,
#                                                           in the npm package tollbeck (installs
#                                                           and packs as it is)
#
# On a Mac it uses Xcode's toolchain. On Linux, with QF_MACOS_SDK naming an SDK laid out by the
# team's macos-cross tools, it cross-builds each architecture (scripts/macos-cross.cmake: the
# SDK and nothing else) and joins them with llvm-lipo. Every artefact must answer availability
# checks as the Mac it runs on would, so one carrying a check that asks nothing is refused.
# `--verify-only` checks the artefacts already in DIR without building.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat >&2 <<'EOF'
usage: scripts/package-macos.sh --out DIR [--bundle-id ID] [--version V] [--icon FILE.icns]
                                [--sign IDENTITY] [--entitlements FILE] [--verify-only]
  --bundle-id     perchlet's CFBundleIdentifier (default org.quillfern.perchlet); quillfern and
                  tollbeck.node are signed as its siblings (com.example.host.perchlet gives
                  com.example.host.quillfern and com.example.host.tollbeck)
  --version       perchlet's bundle version (default: the project version)
  --sign          a signing identity, or - for ad-hoc; signs with the hardened runtime
  --entitlements  entitlements for the executables (quillfern, perchlet)
  --verify-only   check the artefacts already in DIR (slices, minimum systems, availability
                  checks); build nothing
EOF
  exit 2
}
fail() { echo "package-macos: $*" >&2; exit 1; }

out="" bundle_id="org.quillfern.perchlet" version="" icon="" identity="" entitlements="" verify_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="${2:?}"; shift 2 ;;
    --bundle-id) bundle_id="${2:?}"; shift 2 ;;
    --version) version="${2:?}"; shift 2 ;;
    --icon) icon="${2:?}"; shift 2 ;;
    --sign) identity="${2:?}"; shift 2 ;;
    --entitlements) entitlements="${2:?}"; shift 2 ;;
    --verify-only) verify_only=1; shift ;;
    *) usage ;;
  esac
done
[ -n "$out" ] || usage
[ -n "$version" ] || version="$(sed -n 's/^project(quillfern_toolkit VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
[[ "$bundle_id" =~ ^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$ ]] || fail "--bundle-id must be a reverse-DNS name: $bundle_id"
family="${bundle_id%.*}"  # the host's part of perchlet's identifier
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,2}$ ]] || fail "--version must be one to three numbers joined by '.': $version"
if [ -n "$icon" ]; then
  [ -f "$icon" ] && [[ "$icon" == *.icns ]] || fail "--icon must name an existing .icns file: $icon"
  icon="$(cd "$(dirname "$icon")" && pwd)/$(basename "$icon")"
fi
[ -z "$entitlements" ] || [ -f "$entitlements" ] || fail "no entitlements file $entitlements"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

quillfern="$out/bin/quillfern"
perchlet_app="$out/perchlet.app"
perchlet="$perchlet_app/Contents/MacOS/perchlet"
tollbeck="$out/tollbeck/prebuilds/darwin-x64+arm64/tollbeck.node"

# ---------------------------------------------------------------- the toolchain
if [ "$(uname -s)" = Darwin ]; then
  mode=native lipo=lipo otool=otool nm=nm objdump=objdump
elif [ -n "${QF_MACOS_SDK:-}" ]; then
  mode=cross lipo=llvm-lipo-16 otool=llvm-otool-16 nm=llvm-nm-16 objdump=llvm-objdump-16
  [ -d "$QF_MACOS_SDK/usr/lib" ] || fail "QF_MACOS_SDK=$QF_MACOS_SDK is not a laid-out macOS SDK"
else
  fail "builds on macOS, or on Linux with QF_MACOS_SDK naming a macOS SDK"
fi
for tool in "$lipo" "$otool" "$nm" "$objdump"; do
  command -v "$tool" >/dev/null || fail "$tool is needed"
done

# ---------------------------------------------------------------- the checks
# The minimum system a slice was built for: LC_BUILD_VERSION's minos, or the older
# LC_VERSION_MIN_MACOSX's version. The slice is taken out first: llvm-otool reads the first
# slice whatever -arch says.
minimum_system() {
  local thin
  thin="$(mktemp)"
  "$lipo" "$1" -thin "$2" -output "$thin" 2>/dev/null || cp "$1" "$thin"  # a thin file already
  "$otool" -l "$thin" | awk '
    /cmd LC_BUILD_VERSION|cmd LC_VERSION_MIN_MACOSX/ { found = 1 }
    found && ($1 == "minos" || $1 == "version") { print $2; exit }'
  rm -f "$thin"
}

# check FILE ARCH=MIN...: every slice named is there, with that minimum system, and no other.
check_macho() {
  local file="$1"; shift
  [ -f "$file" ] || fail "$file is missing"
  local archs wanted=() slice arch min found
  archs="$("$lipo" -archs "$file" 2>/dev/null)" || fail "$file is not a Mach-O file"
  for slice in "$@"; do
    arch="${slice%%=*}"
    wanted+=("$arch")
    [[ " $archs " == *" $arch "* ]] || fail "$file lacks its $arch slice (it has: $archs)"
  done
  for slice in "$@"; do
    arch="${slice%%=*}" min="${slice#*=}"
    found="$(minimum_system "$file" "$arch")"
    [ "$found" = "$min" ] || fail "$file: its $arch slice needs macOS ${found:-?}, not $min"
  done
  for arch in $archs; do
    [[ " ${wanted[*]} " == *" $arch "* ]] || fail "$file carries an unexpected $arch slice"
  done
  for arch in $archs; do check_availability "$file" "$arch"; done
  echo "checked $file: $archs"
}

# The compiler runtime's availability check (what `@available` calls), when a slice carries
# one, must ask the running system: Apple's asks dyld or reads the system version, so its body
# calls out. A body that calls nothing answers the same on every Mac (a link-check stub answers
# "available" and sends macOS 11 down macOS 14's path), so the slice is refused.
check_availability() {
  local file="$1" arch="$2" thin symbol
  thin="$(mktemp)"
  "$lipo" "$file" -thin "$arch" -output "$thin" 2>/dev/null || cp "$file" "$thin"
  for symbol in ___isPlatformVersionAtLeast ___isOSVersionAtLeast; do
    "$nm" --defined-only "$thin" 2>/dev/null | awk -v s="$symbol" '$3 == s { found = 1 } END { exit !found }' || continue
    # A call, an indirect jump, or a jump to another symbol (a tail call) asks something.
    if ! "$objdump" -d --no-show-raw-insn "--disassemble-symbols=$symbol" "$thin" 2>/dev/null | awk -v s="$symbol" '
        $2 ~ /^(callq?|bl|blr|br)$/ { out = 1 }
        $2 ~ /^(jmpq?|b)$/ && ($3 ~ /^\*/ || ($0 ~ /</ && index($0, "<" s "+") == 0 && index($0, "<" s ">") == 0)) { out = 1 }
        END { exit !out }'; then
      rm -f "$thin"
      fail "$file: its $arch slice answers availability checks without asking the system ($symbol calls nothing): it would take the newest code path on every macOS"
    fi
  done
  rm -f "$thin"
}

verify() {
  check_macho "$quillfern" x86_64=10.12 arm64=11.0
  check_macho "$perchlet" x86_64=11.0 arm64=11.0
  check_macho "$tollbeck" x86_64=11.0 arm64=11.0
  [ -f "$perchlet_app/Contents/Info.plist" ] || fail "$perchlet_app/Contents/Info.plist is missing"
  if command -v plutil >/dev/null; then plutil -lint "$perchlet_app/Contents/Info.plist" >/dev/null; fi
}

if [ "$verify_only" = 1 ]; then
  verify
  exit 0
fi

# ---------------------------------------------------------------- the build
work="${QF_PACKAGE_BUILD_DIR:-$top/build-package}"
configure_args=(-DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF -DQF_BENCH=OFF
                "-DPERCHLET_BUNDLE_ID=$bundle_id" "-DPERCHLET_VERSION=$version" "-DPERCHLET_ICON=$icon")
if command -v ccache >/dev/null; then
  configure_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
targets=(--target quillfern --target perchlet --target tollbeck)

# Leaves the build of one architecture (or of both, natively) in $work/<name>.
build() {
  local name="$1"; shift
  echo "building $name in $work/$name"
  cmake -S "$top" -B "$work/$name" "${configure_args[@]}" "$@" >"$work/$name.configure.log" 2>&1 ||
    fail "configuring $name failed; see $work/$name.configure.log"
  if ! cmake --build "$work/$name" -j "$(getconf _NPROCESSORS_ONLN)" "${targets[@]}" >"$work/$name.build.log" 2>&1; then
    if grep -Eq 'undefined symbol: ___is(Platform|OS)VersionAtLeast' "$work/$name.build.log"; then
      fail "building $name failed: code uses an availability check (@available), whose runtime a cross build lacks; ask the object instead (respondsToSelector:). See $work/$name.build.log"
    fi
    fail "building $name failed; see $work/$name.build.log"
  fi
}

mkdir -p "$work"
rm -rf "$quillfern" "$perchlet_app" "$out/tollbeck"
mkdir -p "$(dirname "$quillfern")" "$(dirname "$tollbeck")"
if [ "$mode" = native ]; then
  build universal "-DCMAKE_OSX_ARCHITECTURES=x86_64;arm64"
  cp "$work/universal/quillfern" "$quillfern"
  cp -R "$work/universal/dock/perchlet.app" "$perchlet_app"
  cp "$work/universal/notification/tollbeck.node" "$tollbeck"
else
  # lld under the name clang looks for, and an install_name_tool with nothing to do (the
  # artefacts link only system libraries).
  tools="$work/tools"
  mkdir -p "$tools"
  ln -sf "$(command -v ld64.lld-16)" "$tools/ld64.lld"
  printf '#!/bin/sh\nexit 0\n' >"$tools/install_name_tool"
  chmod +x "$tools/install_name_tool"
  gtest_config="$(find /usr/lib /usr/local/lib -name GTestConfig.cmake -print -quit 2>/dev/null || true)"
  for arch in x86_64 arm64; do
    min=10.12; [ "$arch" = arm64 ] && min=11.0
    # Link flags are kept from a tree's first configuration: one made to link the link-check
    # stub starts afresh.
    if grep -qs rt_stub "$work/$arch/CMakeCache.txt"; then rm -rf "$work/$arch"; fi
    QF_MACOS_ARCH=$arch QF_MACOS_TOOLS=$tools build "$arch" \
      "-DCMAKE_TOOLCHAIN_FILE=$top/scripts/macos-cross.cmake" "-DCMAKE_OSX_DEPLOYMENT_TARGET=$min" \
      ${gtest_config:+"-DGTest_DIR=$(dirname "$gtest_config")"}
  done
  "$lipo" -create "$work/x86_64/quillfern" "$work/arm64/quillfern" -output "$quillfern"
  cp -R "$work/x86_64/dock/perchlet.app" "$perchlet_app"
  "$lipo" -create "$work/x86_64/dock/perchlet.app/Contents/MacOS/perchlet" \
    "$work/arm64/dock/perchlet.app/Contents/MacOS/perchlet" -output "$perchlet"
  "$lipo" -create "$work/x86_64/notification/tollbeck.node" "$work/arm64/notification/tollbeck.node" \
    -output "$tollbeck"
fi
# tollbeck's folder is its npm package: node-gyp-build (inside it) finds the universal binary,
# and nothing is built where it is installed.
node "$top/notification/tools/package-prebuilt.mjs" "$out/tollbeck" || fail "making $out/tollbeck an npm package failed"
verify

# ---------------------------------------------------------------- signing
# Innermost first: a signature covers what is inside, so the bundle is signed last.
if [ -z "$identity" ]; then
  echo "not signed (no --sign): sign before embedding, see docs/shipping-macos.md"
elif ! command -v codesign >/dev/null; then
  echo "codesign does not exist here: the artefacts are unsigned"
else
  sign=(codesign --force --options runtime --sign "$identity")
  # A secure timestamp needs a real identity; an ad-hoc signature has none.
  if [ "$identity" = - ]; then sign+=(--timestamp=none); else sign+=(--timestamp); fi
  # A bare file would be signed under its file name; the host's designated requirement and the
  # user's privacy grants key on the identifier, so each is named beside perchlet's.
  "${sign[@]}" --identifier "$family.tollbeck" "$tollbeck"
  "${sign[@]}" --identifier "$family.quillfern" ${entitlements:+--entitlements "$entitlements"} "$quillfern"
  "${sign[@]}" ${entitlements:+--entitlements "$entitlements"} "$perchlet_app"
  for signed in "$tollbeck" "$quillfern" "$perchlet_app"; do
    codesign --verify --strict --verbose=2 "$signed" || fail "the signature of $signed does not verify"
  done
  echo "signed with ${identity/#-/an ad-hoc signature}"
fi
echo "artefacts in $out"
