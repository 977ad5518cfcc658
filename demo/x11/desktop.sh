# Brings up a private X11 desktop for the demo, the way the X11 test suites bring up theirs
# (helper/tests/x11_support/private_desktop.cpp): Xvfb on a free display number, a D-Bus
# session bus, openbox, and at-spi2-core's accessibility bus, with the environment pointed at
# them and nowhere else (no Wayland, no system bus, settings in memory). Sourced by a bash
# script; `desktop_stop` ends everything `desktop_start` started, each process by its id,
# with the children it spawned.

desktop_pids=()
desktop_folder=""

# The process and every descendant of it, deepest first, read from /proc.
desktop_tree() {
  local pid="$1" child
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    desktop_tree "$child"
  done
  printf '%s\n' "$pid"
}

desktop_stop() {
  local pid tree=()
  for pid in "${desktop_pids[@]}"; do
    mapfile -t -O "${#tree[@]}" tree < <(desktop_tree "$pid")
  done
  [ ${#tree[@]} -eq 0 ] || kill "${tree[@]}" 2>/dev/null || true
  for pid in "${desktop_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  [ ${#tree[@]} -eq 0 ] || kill -KILL "${tree[@]}" 2>/dev/null || true
  desktop_pids=()
  [ -z "$desktop_folder" ] || rm -rf "$desktop_folder"
  desktop_folder=""
}

# Waits up to ten seconds for a property of the root window (the window manager's check
# window, the accessibility bus's address).
desktop_wait_for_root_property() {
  local tries=0
  local value
  until value="$(xprop -root "$1" 2>/dev/null)" && [ -n "$value" ] && [[ "$value" != *"not found"* ]]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "desktop: $1 never appeared on the root window" >&2; return 1; }
    sleep 0.05
  done
}

# desktop_start WIDTHxHEIGHT: on success DISPLAY and DBUS_SESSION_BUS_ADDRESS name the new
# desktop.
# The first line a program writes to the file $1 once it is up; $2 names the program should it
# never be.
desktop_wait_for_first_line() {
  local tries=0 line
  until line="$(head -n1 "$1" 2>/dev/null)" && [ -n "$line" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "desktop: $2 did not start" >&2; return 1; }
    sleep 0.05
  done
  echo "$line"
}

desktop_start() {
  local size="$1" number address
  desktop_folder="$(mktemp -d /tmp/qf-demo-x11-XXXXXX)"
  mkdir -m 700 "$desktop_folder/run"
  export XDG_RUNTIME_DIR="$desktop_folder/run"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$desktop_folder/no-system-bus"
  export XDG_SESSION_TYPE=x11 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
  unset WAYLAND_DISPLAY NO_AT_BRIDGE XDG_SESSION_ID

  # -displayfd: the server picks a free display number and writes it once it listens.
  Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp -noreset \
    >"$desktop_folder/display-number" 2>"$desktop_folder/Xvfb.stderr" &
  desktop_pids+=($!)
  number="$(desktop_wait_for_first_line "$desktop_folder/display-number" "the X server")" ||
    return 1
  export DISPLAY=":$number"

  dbus-daemon --session --nofork --nopidfile --print-address=1 \
    >"$desktop_folder/bus-address" 2>"$desktop_folder/dbus.stderr" &
  desktop_pids+=($!)
  address="$(desktop_wait_for_first_line "$desktop_folder/bus-address" "the session bus")" ||
    return 1
  export DBUS_SESSION_BUS_ADDRESS="$address"

  openbox --sm-disable >/dev/null 2>"$desktop_folder/openbox.stderr" &
  desktop_pids+=($!)
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null \
    2>"$desktop_folder/at-spi.stderr" &
  desktop_pids+=($!)
  desktop_wait_for_root_property _NET_SUPPORTING_WM_CHECK
  desktop_wait_for_root_property AT_SPI_BUS
}

# desktop_launch NAME COMMAND...: starts a program on the desktop, its output to
# $desktop_folder/NAME.out.
desktop_launch() {
  local name="$1"
  shift
  "$@" >"$desktop_folder/$name.out" 2>"$desktop_folder/$name.stderr" &
  desktop_pids+=($!)
}
