// The macOS query: the main bundle's identifier, the current notification centre with its
// exception guarded, and the centre's settings delivered through the shared handoff.
#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>

#include "../authorization_query.h"
#include "../query_flow.h"
#include "../time_limit.h"

namespace tollbeck {
namespace {

class MacQuerySystem final : public QuerySystem {
 public:
  std::optional<std::string> main_bundle_identifier() override {
    NSString* identifier = [[NSBundle mainBundle] bundleIdentifier];
    if (identifier == nil) return std::nullopt;
    const char* utf8 = [identifier UTF8String];
    if (utf8 == nullptr) return std::nullopt;
    return std::string(utf8);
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
