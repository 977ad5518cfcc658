// The bus's batches: many calls to one application sent together and waited for together.
#include "platform/atspi/bus.h"

#include <algorithm>

#include "diagnostics/request_counters.h"
#include "platform/atspi/call_budget.h"

namespace qf::atspi {
namespace {

// One call of a batch: where its reply goes, and what is left of the batch.
struct Slot {
  Variant* reply;
  std::size_t* left;
  bool* timed_out;
};

void batch_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* slot = static_cast<Slot*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (error != nullptr) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) *slot->timed_out = true;
    g_error_free(error);
  }
  *slot->reply = Variant(reply);
  --*slot->left;
  delete slot;
}

}  // namespace

std::vector<Variant> AccessibilityBus::call_all(const std::string& app,
                                                const std::vector<Call>& calls) {
  std::vector<Variant> replies(calls.size());
  // Sent in groups: calls queue at the application, and each one's timeout runs from its
  // sending, so a group must be answered well within the timeout; and between groups the
  // request's budget is asked again.
  constexpr std::size_t kGroup = 64;
  std::size_t next = 0;
  GDBusConnection* connection = nullptr;
  while (next < calls.size() && may_ask(*this, app) &&
         (connection = connection_for(app)) != nullptr) {
    const char* destination = connection == accessibility_.get() ? app.c_str() : nullptr;
    // The replies are dispatched on a context of this wait's own, so nothing else of the
    // process runs meanwhile.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    std::size_t left = 0;
    bool timed_out = false;
    for (const std::size_t end = std::min(calls.size(), next + kGroup); next < end; ++next) {
      const Call& call = calls[next];
      count_round_trip();
      ++left;
      g_dbus_connection_call(connection, destination, call.path.c_str(), call.interface,
                             call.method, call.arguments,
                             call.reply_type != nullptr ? G_VARIANT_TYPE(call.reply_type) : nullptr,
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, kMessagingTimeoutMs, nullptr,
                             batch_reply, new Slot{&replies[next], &left, &timed_out});
    }
    while (left > 0) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (timed_out) note_timeout(*this, app);
  }
  for (; next < calls.size(); ++next) drop_arguments(calls[next].arguments);
  return replies;
}

}  // namespace qf::atspi
