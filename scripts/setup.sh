#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a fresh Debian machine (or a Mac,
# through Homebrew), then the
# host kit's npm packages from their committed lockfiles and the kit's build. Packages already
# present are not touched, so a second run costs little.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

install_debian_packages() {
# fonts-dejavu-core: the face of the text in pictures of the stand-in's screen.
packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev valgrind fonts-dejavu-core)
# quillfern on Linux is the X11 platform: Xlib, XTEST, RandR, GIO for the lock queries, the
# AT-SPI client. Its suites bring up a private desktop (Xvfb, openbox, a D-Bus session and
# at-spi2-core's accessibility bus) and drive a GTK 3 test application of ours; the bench
# compares with xdotool; xrandr and xauth are for looking at that desktop by hand.
packages+=(pkg-config libx11-dev libxtst-dev libxrandr-dev libglib2.0-dev libatspi2.0-dev
           libgtk-3-dev xvfb openbox dbus dbus-x11 at-spi2-core x11-xserver-utils xdotool)
# The accessibility snapshot's comparison reads gtk3-widget-factory (gtk-3-examples) and walks
# it with python3-pyatspi; a GTK 4 test application shows how GTK 4's trees read.
packages+=(gtk-3-examples python3-pyatspi libgtk-4-dev)
# The demo on a private X display: the host's screenshots (ImageMagick's import), where a
# window's client area lies (x11-utils' xwininfo), and reading quillfern's answers (jq).
packages+=(imagemagick x11-utils jq)
# tollbeck builds against the Node.js headers; the machine's Node.js brings them, Debian's
# nodejs needs libnode-dev beside it.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs libnode-dev)
fi
# The host kit's packages come from npm, which Debian's nodejs leaves out.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
}

# On a Mac the same come from Homebrew; the compiler is Apple's (Xcode command line tools).
install_homebrew_packages() {
  command -v brew >/dev/null 2>&1 || { echo "setup: Homebrew (https://brew.sh) is needed" >&2; exit 1; }
  local missing=()
  for package in cmake googletest google-benchmark nlohmann-json node; do
    brew list --versions "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    brew install "${missing[@]}"
  fi
}

if [ "$(uname -s)" = Darwin ]; then
  install_homebrew_packages
else
  install_debian_packages
fi

# The host kit (clients/node: TypeScript, ajv and Node's types, all for building and testing)
# and the examples that use it. `npm ci` installs exactly the lockfile; it runs again only
# when the lockfile is newer than the last install.
npm_install() {
  local dir="$top/$1"
  if [ ! "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ]; then
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
}
npm_install clients/node
npm_install examples
# tollbeck's package: node-gyp-build, cmake-js and the Node-API headers, for its install test.
npm_install notification
# The MCP server (clients/mcp: the MCP SDK, the canvas that draws the stand-in's screen).
npm_install clients/mcp
# The signing tools the shipping guide's recipes use (@electron/osx-sign, electron-builder's
# app-builder-lib), for the test that runs the recipes.
npm_install clients/node/test/signing
# The examples, the MCP server and the demo's pictures load the compiled kit and server; the
# tests compile them again before they run.
(cd "$top/clients/node" && npm run --silent build)
(cd "$top/clients/mcp" && npm run --silent build)
