#!/usr/bin/env bash
# The demo host: starts quillfern against the stand-in's demo desktop as a host application
# would, sends the request lines of demo/NN-*.jsonl in order, and prints the session: each
# request, its response, and the events it posted. In a request line, "$name" stands for the
# last string value of the member "name" seen in any response (a capture token, a tree token,
# a window id). Lines starting with "#" are narration.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="${1:?usage: demo/run.sh path/to/quillfern-standin [picture-folder]}"
pictures="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
events="$work/events.jsonl"
: >"$events"

# The demo desktop's host application is pid 500 (see docs/standin-desktop.md).
coproc QF { QUILLFERN_STANDIN_EVENTS="$events" "$binary" --host-pid 500 2>"$work/stderr"; }
to_helper=${QF[1]}
from_helper=${QF[0]}
helper_pid=$QF_PID
declare -A last_value
events_shown=0

substitute() {
  local line="$1" name
  for name in "${!last_value[@]}"; do
    line="${line//\$$name/${last_value[$name]}}"
  done
  printf '%s' "$line"
}

remember_values() {
  local pair key value
  while IFS= read -r pair; do
    key="${pair%%\":*}"; key="${key#\"}"
    value="${pair#*\":\"}"; value="${value%\"}"
    last_value[$key]="$value"
  done < <(grep -oE '"[a-z_]+":"[A-Za-z0-9_]+"' <<<"$1" || true)
}

show_new_events() {
  local total
  total=$(wc -l <"$events")
  if [ "$total" -gt "$events_shown" ]; then
    tail -n +"$((events_shown + 1))" "$events" | sed 's/^/      event  /'
    events_shown=$total
  fi
}

# Pictures of the demo desktop before and after the session, drawn by the MCP server's
# renderer of the stand-in screen: the desktop as the embedded one describes it (taken from
# its source), and afterwards the pointer where the session left it, with every click and
# wheel event marked. Only the posted events show; what accessibility requests changed inside
# quillfern does not.
draw_pictures() {
  local render="$here/../clients/mcp/dist/render_cli.js" desktop="$work/desktop.json"
  if [ ! -f "$render" ]; then
    echo "no pictures: the MCP server is not built (scripts/setup.sh builds it)"
    return
  fi
  mkdir -p "$pictures"
  sed -n '/R"json(/,/)json"/p' "$here/../helper/standin/demo_desktop.cpp" | sed '1d;$d' >"$desktop"
  node "$render" --desktop "$desktop" --out "$pictures/desktop-before.png"
  node "$render" --desktop "$desktop" --events "$events" --marks --out "$pictures/desktop-after.png"
  printf '\nPictures of the desktop: %s (before) and %s (after, events marked)\n' \
    "$pictures/desktop-before.png" "$pictures/desktop-after.png"
}

for steps in "$here"/[0-9][0-9]-*.jsonl; do
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] || continue
    if [[ "$line" == \#* ]]; then
      printf '\n%s\n' "${line#\# }"
      continue
    fi
    request="$(substitute "$line")"
    printf '  host   -> %s\n' "$request"
    printf '%s\n' "$request" >&"$to_helper"
    if ! IFS= read -r -t 30 response <&"$from_helper"; then
      echo "quillfern did not answer" >&2
      exit 1
    fi
    printf '  helper <- %s\n' "$response"
    remember_values "$response"
    show_new_events
  done <"$steps"
done

exec {to_helper}>&- 2>/dev/null || true
wait "$helper_pid" || true
[ -z "$pictures" ] || draw_pictures
if [ -s "$work/stderr" ]; then
  echo "unexpected output on standard error:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
