#!/usr/bin/env bash
# The main job: sets up, builds quillfern-standin, and runs a session against the stand-in's demo
# desktop, printing every request, response and posted event; pictures of the desktop before
# and after the session go to build/demo/. On Linux it then builds the real quillfern and runs
# a second session on a private X display it brings up itself (demo/x11/run.sh), with our GTK
# test application and gtk3-widget-factory; the host's screenshots of that display before and
# after go to build/demo/x11-before.png and x11-after.png.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(quillfern-standin)
[ "$(uname -s)" = Darwin ] || targets+=(quillfern qf_gtk_target)
cmake --build "$top/build" -j "$(nproc)" --target "${targets[@]}"

began=$(date +%s)
echo "== The stand-in desktop (quillfern-standin) =="
"$top/demo/run.sh" "$top/build/quillfern-standin" "$top/build/demo"
printf '\n(the stand-in session took %d s)\n' "$(($(date +%s) - began))"

if [ "$(uname -s)" != Darwin ]; then
  began=$(date +%s)
  printf '\n== A real X11 desktop (quillfern) ==\n'
  "$top/demo/x11/run.sh" "$top/build/quillfern" "$top/build/qf_gtk_target" "$top/build/demo"
  printf '\n(the X11 session took %d s)\n' "$(($(date +%s) - began))"
fi
