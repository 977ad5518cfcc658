// Internal to the stand-in: where the desktop comes from when the process starts. With
// QUILLFERN_STANDIN_DESKTOP set, the file (re-read later by refresh_desktop_from_file in
// hooks.h); unset, the embedded demo desktop.
#pragma once

namespace standin {

// Called once, when desktop() is first used, on the blank desktop of reset_desktop.
void load_initial_desktop();

}  // namespace standin
