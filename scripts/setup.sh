#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a fresh Debian machine. Packages
# already present are not touched, so a second run costs nothing.
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev valgrind)
# tollbeck builds against the Node.js headers; the machine's Node.js brings them, Debian's
# nodejs needs libnode-dev beside it.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs libnode-dev)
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
