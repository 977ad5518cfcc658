# An agent application as a window and the process that starts the MCP server: shows a GTK
# window titled "Agent", then runs the command given (the server) with this process's standard
# streams, and ends when it ends. The server is then a child of the window's owner.
import subprocess
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

window = Gtk.Window(title="Agent")
window.set_default_size(300, 200)
window.move(40, 500)


def start_server(*_):
    child = subprocess.Popen(sys.argv[1:])
    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid, lambda *_: Gtk.main_quit())
    return False


window.connect("map-event", start_server)
window.show_all()
Gtk.main()
