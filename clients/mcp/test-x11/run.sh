#!/usr/bin/env bash
# Runs the MCP server's X11 suite: brings up a private X display (demo/x11/desktop.sh), starts
# our GTK test application on it, and runs desktop.test.mjs against the real quillfern, with
# where the application lies and what it reports in the environment. Everything it started
# ends on every way out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quillfern="${1:?usage: run.sh path/to/quillfern path/to/qf_gtk_target}"
target="${2:?usage: run.sh path/to/quillfern path/to/qf_gtk_target}"
# shellcheck source=demo/x11/desktop.sh
source "$here/../../../demo/x11/desktop.sh"
trap desktop_stop EXIT
trap 'exit 130' INT TERM

desktop_start 1440x900
desktop_launch target "$target" --title Target --at 300 60 --rows 12
tries=0
until grep -q '^ready' "$desktop_folder/target.out" 2>/dev/null &&
  window="$(xdotool search --onlyvisible --name '^Target$' 2>/dev/null | head -n1)" && [ -n "$window" ] &&
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || { echo "the test application did not come up in front" >&2; exit 1; }
  sleep 0.05
done
QF_X11_QUILLFERN="$quillfern" QF_TARGET_OUT="$desktop_folder/target.out" QF_TARGET_WINDOW="$window" \
  node --test "$here/desktop.test.mjs"
