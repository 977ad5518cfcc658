// perchlet on macOS: an application with a Dock icon and nothing else, standing for one
// workspace of the host. The start, the receive buffer, the badge rule and the activation
// debounce are the portable core's; this file only wires them to AppKit: the delegate, the
// read source on the main queue, the termination signals, the Dock tile and the hand-back of
// activation. Everything runs on the main thread, so the globals need no locks.
#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <dispatch/dispatch.h>
#include <signal.h>

#include <iterator>
#include <optional>
#include <string>

#include "shim_activation.h"
#include "shim_arguments.h"
#include "shim_clock.h"
#include "shim_read.h"
#include "shim_send.h"
#include "shim_start.h"

static int gSockFd = -1;
static std::string gSocketPath;
static std::string gSpaceId;
static std::string gHostId;
static int gParentPid = 0;
static dispatch_source_t gReadSource = nil;
// AppKit installs no handler for these, so their default action would end the process without
// applicationWillTerminate: and the host would never hear "close". They are ignored and
// watched on the main queue instead, which turns each into an ordinary termination.
static const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
static dispatch_source_t gSignalSources[std::size(kTerminationSignals)];
static std::optional<perchlet::ShimReceiveBuffer> gReadBuffer;
// Set when the host asked for the exit or the link ended (end, error, overflow): the host
// must then not hear "close".
static BOOL gQuittingByParent = NO;
// Set once "close" is out: a termination may be asked for more than once on the way out.
static BOOL gCloseSent = NO;
// Seconds on the monotonic clock of the core.
static double gLastRelayAt = 0;

static const perchlet::SystemShimClock gClock{};

static void ShimRelayActivate(void) {
  if (!perchlet::ShimActivationDue(gClock.now_seconds(), gLastRelayAt)) return;
  if (gParentPid > 0) {
    NSRunningApplication *host =
        [NSRunningApplication runningApplicationWithProcessIdentifier:gParentPid];
    // The hand-back of activation is macOS 14's. Asked of AppKit itself rather than of the
    // system version, so that no availability runtime is linked in: the answer is the running
    // system's wherever the binary was built.
    if (host != nil && [NSApp respondsToSelector:@selector(yieldActivationToApplication:)]) {
      [NSApp performSelector:@selector(yieldActivationToApplication:) withObject:host];
    }
  }
  perchlet::ShimSend(gSockFd, "activate");
}

static void ShimShowBadge(const std::string &label) {
  NSApp.dockTile.badgeLabel = label.empty() ? nil : @(label.c_str());
}

// Every termination other than the host's passes here on its way out.
static void ShimSendClose(void) {
  if (gQuittingByParent || gCloseSent) return;
  gCloseSent = YES;
  perchlet::ShimSend(gSockFd, "close");
}

// Called from main before the application runs. Every source is armed before any signal is
// ignored: an ignored signal that no source watches yet is lost for good, while one that
// comes before the ignore still ends the process by its default action. The handlers run on
// the main queue once the application runs.
static void ShimWatchTerminationSignals(void) {
  for (size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    gSignalSources[i] = dispatch_source_create(
        DISPATCH_SOURCE_TYPE_SIGNAL, (uintptr_t)kTerminationSignals[i], 0,
        dispatch_get_main_queue());
    dispatch_source_set_event_handler(gSignalSources[i], ^{
      ShimSendClose();  // first, in case the termination is held up
      [NSApp terminate:nil];
    });
    dispatch_resume(gSignalSources[i]);
  }
  // A signal source sees the signal even while it is ignored.
  for (const int number : kTerminationSignals) signal(number, SIG_IGN);
}

static void ShimQuitByParent(void) {
  gQuittingByParent = YES;
  [NSApp terminate:nil];
}

static void ShimHandleReadable(void) {
  const perchlet::HostInput input = perchlet::read_host_input(gSockFd, *gReadBuffer);
  for (const std::string &label : input.badge_labels) ShimShowBadge(label);
  if (input.end != perchlet::ShimEnd::kNone) ShimQuitByParent();
}

@interface ShimDelegate : NSObject <NSApplicationDelegate>
@end

@implementation ShimDelegate

- (void)applicationDidFinishLaunching:(NSNotification *)notification {
  gReadBuffer.emplace();
  gReadSource = dispatch_source_create(DISPATCH_SOURCE_TYPE_READ, (uintptr_t)gSockFd, 0,
                                       dispatch_get_main_queue());
  dispatch_source_set_event_handler(gReadSource, ^{
    ShimHandleReadable();
  });
  dispatch_resume(gReadSource);
}

- (void)applicationDidBecomeActive:(NSNotification *)notification {
  ShimRelayActivate();
}

- (BOOL)applicationShouldHandleReopen:(NSApplication *)sender hasVisibleWindows:(BOOL)flag {
  ShimRelayActivate();
  return NO;
}

- (void)applicationWillTerminate:(NSNotification *)notification {
  ShimSendClose();
}

@end

int main(int argc, const char *argv[]) {
  @autoreleasepool {
    signal(SIGPIPE, SIG_IGN);
    // Before the connect loop: a termination asked for while connecting reaches the host as
    // "close" once the application runs.
    ShimWatchTerminationSignals();
    const perchlet::ShimArguments arguments = perchlet::read_shim_arguments(argc, argv);
    gSocketPath = arguments.socket_path;
    gSpaceId = arguments.space_id;
    gHostId = arguments.host_id;
    gParentPid = arguments.parent_pid;

    const perchlet::ShimStart start = perchlet::start_shim(arguments, gClock);
    if (start.fd < 0) {
      // A socket path that is not UTF-8 is still logged, byte for byte.
      NSString *message = [NSString stringWithUTF8String:start.log_message.c_str()];
      if (message == nil) {
        message = [NSString stringWithCString:start.log_message.c_str()
                                     encoding:NSISOLatin1StringEncoding];
      }
      NSLog(@"%@", message);
      return start.exit_status;
    }
    gSockFd = start.fd;

    NSApplication *application = [NSApplication sharedApplication];
    [application setActivationPolicy:NSApplicationActivationPolicyRegular];
    // The application holds its delegate weakly; this reference keeps it for the whole run.
    ShimDelegate *delegate NS_VALID_UNTIL_END_OF_SCOPE = [[ShimDelegate alloc] init];
    application.delegate = delegate;
    application.mainMenu = [[NSMenu alloc] init];
    [application run];
  }
  return 0;
}
