// The macOS platform's one way to the system. Its code (platform/macos, platform/macos_ax)
// calls the macOS C APIs exactly as on a Mac (CoreFoundation, Quartz Event, Window and
// Display Services, the session dictionary, the AXUIElement API, proc_pidinfo and sysctl,
// CCRandomGenerateBytes, the uptime clock) and includes them only through this header; nothing
// above the platform seam includes it. The stand-in desktop provides the same names, types and
// signatures. The library being built picks one: quillfern_platform_macos the real
// frameworks, quillfern_platform_standin the stand-in.
#pragma once

#if defined(QF_PLATFORM_MACOS)
#include <ApplicationServices/ApplicationServices.h>
#include <CommonCrypto/CommonRandom.h>
#include <CoreFoundation/CoreFoundation.h>
#include <libproc.h>
#include <sys/proc_info.h>
#include <sys/sysctl.h>
#include <time.h>

// Private but long-standing: the window server's number of an accessibility window element.
extern "C" AXError _AXUIElementGetWindow(AXUIElementRef element, CGWindowID* window);
#elif defined(QF_PLATFORM_STANDIN)
#include "standin/frameworks.h"
#else
#error "build with QF_PLATFORM_MACOS or QF_PLATFORM_STANDIN defined"
#endif
