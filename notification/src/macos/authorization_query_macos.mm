// The macOS query: the main bundle's identifier, whether that bundle is a registered
// application, the current notification centre with its exception guarded, and the centre's
// settings delivered through the shared handoff.
#import <CoreServices/CoreServices.h>
#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>

#include "../authorization_query.h"
#include "../query_flow.h"
#include "../time_limit.h"

namespace tollbeck {
namespace {

NSString* resolved_path(NSURL* url) {
  return [[url URLByResolvingSymlinksInPath] URLByStandardizingPath].path;
}

// The main bundle is an application bundle, and Launch Services, asked for the applications
// of its identifier, names this very bundle among them. The centre raises for anything else
// (from inside a run-once block, where no @catch of ours can stop the abort that follows).
bool main_bundle_is_registered_application() {
  @autoreleasepool {
    NSBundle* main = [NSBundle mainBundle];
    NSString* identifier = [main bundleIdentifier];
    NSURL* location = [main bundleURL];
    if (identifier == nil || location == nil) return false;
    if ([[location pathExtension] caseInsensitiveCompare:@"app"] != NSOrderedSame) return false;
    const CFArrayRef found =
        LSCopyApplicationURLsForBundleIdentifier((__bridge CFStringRef)identifier, nullptr);
    if (found == nullptr) return false;
    NSArray* applications = CFBridgingRelease(found);
    NSString* own = resolved_path(location);
    for (id application in applications) {
      if (![application isKindOfClass:[NSURL class]]) continue;
      if ([resolved_path(application) isEqualToString:own]) return true;
    }
    return false;
  }
}

class MacQuerySystem final : public QuerySystem {
 public:
  std::optional<std::string> main_bundle_identifier() override {
    NSString* identifier = [[NSBundle mainBundle] bundleIdentifier];
    if (identifier == nil) return std::nullopt;
    const char* utf8 = [identifier UTF8String];
    if (utf8 == nullptr) return std::nullopt;
    return std::string(utf8);
  }

  bool registered_application() override {
    // Launch Services' answer does not change while the process runs: asked once.
    static const bool registered = main_bundle_is_registered_application();
    return registered;
  }

  CenterLookup acquire_center() override {
    // A process without a bundle proxy (a command-line host, for one) makes the centre
    // raise instead of returning; nothing of that exception may reach JavaScript. Otherwise
    // the centre is always there (the class declares it non-null).
    @try {
      center_ = [UNUserNotificationCenter currentNotificationCenter];
    } @catch (...) {
      center_ = nil;
      return CenterLookup::raised;
    }
    return CenterLookup::found;  // declared non-null: a centre, unless it raised
  }

  void request_settings(std::shared_ptr<SettingsHandoff> handoff) override {
    // The block keeps its own copy of the shared pointer, so the storage stays alive for a
    // handler that runs after the query has timed out and returned.
    [center_ getNotificationSettingsWithCompletionHandler:^(UNNotificationSettings* settings) {
      // The argument is declared non-null; a nil one carries no answer, and the caller's
      // time limit decides.
      if (settings == nil) return;
      handoff->deliver(NotificationSettings{
          static_cast<std::int64_t>(settings.authorizationStatus),
          static_cast<std::int64_t>(settings.alertSetting),
          static_cast<std::int64_t>(settings.soundSetting),
          static_cast<std::int64_t>(settings.badgeSetting)});
    }];
  }

 private:
  UNUserNotificationCenter* center_ = nil;
};

}  // namespace

AuthorizationResult query_authorization(double time_limit_ms) {
  @autoreleasepool {
    MacQuerySystem system;
    return run_query(system, time_limit_duration(time_limit_ms));
  }
}

}  // namespace tollbeck
