// The screen lock on X11. There is no one lock flag as on a Mac; each locker that may run
// answers for itself:
//
// - logind: LockedHint of this process's session, on the system bus;
// - org.freedesktop.ScreenSaver and org.gnome.ScreenSaver: GetActive, on the session bus;
// - xscreensaver, while one is alive (a window carries _SCREENSAVER_VERSION): its status on
//   the root (_SCREENSAVER_STATUS) says LOCK or BLANK. The root property stays after it exits,
//   so it counts only while the program lives.
//
// A locker that is present (its bus name has an owner) but does not answer within the
// timeout, or answers with an error, counts as locked: a lock that cannot be ruled out is a
// lock. A blanked screen counts as locked too: nobody sees what input would do. When no
// locker exists at all the screen cannot be locked, so it is not. While any locker is present,
// a mapped override-redirect window covering a whole monitor (the way lockers draw their
// curtain) counts as locked too, whatever the locker answered.
#pragma once

#include <chrono>

namespace qf::x11 {

enum class LockerAnswer { absent, unlocked, locked };

// How long a present locker may take to answer.
inline constexpr std::chrono::milliseconds kLockerTimeout{250};

LockerAnswer logind_lock();
LockerAnswer screensaver_service_lock();
LockerAnswer xscreensaver_lock();

}  // namespace qf::x11
