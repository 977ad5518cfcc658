// Why the stand-in refused its desktop file. A refused file leaves quillfern on the previous
// (or the empty) desktop, which a driver or a host developer would otherwise see only as odd
// answers, so the reason is said in two places: a file beside the desktop file, PATH.refused,
// holding the latest reason (removed once a file is taken), and a listener the quillfern binary
// installs to write it to its diagnostic log. Never on standard output or error: those belong
// to the protocol and to the host.
#pragma once

#include <string>

namespace standin {

// Called with the desktop file's path and the reason ("desktop: apps[0].pid: expected ...").
using DesktopRefusalListener = void (*)(const std::string& path, const std::string& reason);

// Installs the listener (nullptr: none). The file is first read as the process starts, before
// anyone could listen, so a refusal that no listener heard yet is handed over at once.
void set_desktop_refusal_listener(DesktopRefusalListener listener);

// For the desktop file's reader: a file (or its absence) was refused, or a file was taken.
// The same reason for the same path is said once, not before every platform call.
void desktop_file_refused(const std::string& path, const std::string& reason);
void desktop_file_taken(const std::string& path);

}  // namespace standin
