#!/usr/bin/env bash
# The main job: sets up, builds quillfern-standin, and runs a session against the stand-in's demo
# desktop, printing every request, response and posted event; pictures of the desktop before
# and after the session go to build/demo/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target quillfern-standin
"$top/demo/run.sh" "$top/build/quillfern-standin" "$top/build/demo"
