/*
 * Turns one decoded Request into a Response. dispatch opens an AccessScope sized by
 * access_budget_ms and a RequestLog, then lets run_handler pick the handler for the variant's
 * alternative. It then closes the log with the outcome's error and builds the envelope. envelope
 * adds error_object's details only for the two error codes that carry them, and the Outcome's end
 * flag passes through to Response unchanged.
 */
#include "session/dispatch.h"

#include <type_traits>

#include "diagnostics/diagnostic_log.h"
#include "platform/access_budget.h"
#include "protocol/request_decoder.h"
#include "protocol/variant_visit.h"
#include "session/access_budgets.h"
#include "session/element_requests.h"
#include "session/open_requests.h"
#include "session/pointer_requests.h"
#include "session/session_requests.h"
#include "session/snapshot_requests.h"
#include "session/window_requests.h"

namespace qf {
namespace {

Outcome run_handler(Session& session, const Request& request) {
  return visit_variant(
      [&session](const auto& op) -> Outcome {
        using Op = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<Op, Hello>) return handle_hello(session, op);
        else if constexpr (std::is_same_v<Op, Open>) return handle_open(session, op);
        else if constexpr (std::is_same_v<Op, A11yProbe>) return handle_a11y_probe(session, op);
        else if constexpr (std::is_same_v<Op, CaptureBegin>) return handle_capture_begin(session, op);
        else if constexpr (std::is_same_v<Op, FrameBind>) return handle_frame_bind(session, op);
        else if constexpr (std::is_same_v<Op, Act>) return handle_act(session, op);
        else if constexpr (std::is_same_v<Op, Cancel>) return handle_cancel(session, op);
        else if constexpr (std::is_same_v<Op, Pause>) return handle_pause(session, op);
        else if constexpr (std::is_same_v<Op, Close>) return handle_close(session, op);
        else if constexpr (std::is_same_v<Op, A11ySnapshot>) return handle_a11y_snapshot(session, op);
        else if constexpr (std::is_same_v<Op, A11yAct>) return handle_a11y_act(session, op);
        else if constexpr (std::is_same_v<Op, A11yKey>) return handle_a11y_key(session, op);
        else if constexpr (std::is_same_v<Op, A11yType>) return handle_a11y_type(session, op);
        else if constexpr (std::is_same_v<Op, A11yMenu>) return handle_a11y_menu(session, op);
        else if constexpr (std::is_same_v<Op, A11yActivate>) return handle_a11y_activate(session, op);
        else if constexpr (std::is_same_v<Op, A11yListWindows>) return handle_a11y_list_windows(session, op);
        else if constexpr (std::is_same_v<Op, A11yRead>) return handle_a11y_read(session, op);
        else {
          // Reached only for the last alternative. The static_assert makes a new, unhandled
          // alternative a compile error rather than a call to handle_capture_window.
          static_assert(std::is_same_v<Op, CaptureWindow>);
          return handle_capture_window(session, op);
        }
      },
      request);
}

nlohmann::json error_object(const Outcome& outcome) {
  nlohmann::json error = nlohmann::json::object();
  error["code"] = wire_string(*outcome.error);
  // Extra members appear only when the code matches and the detail is present; any other failure
  // gives just {"code"}.
  if (*outcome.error == ErrorCode::a11y_menu_item_missing && outcome.menu) {
    error["menu"] = {{"depth", outcome.menu->depth}, {"siblings", outcome.menu->siblings}};
  }
  if (*outcome.error == ErrorCode::activate_ambiguous && outcome.ambiguous) {
    nlohmann::json rows = nlohmann::json::array();
    for (const WindowRow& row : outcome.ambiguous->candidates) rows.push_back(window_row_json(row));
    error["candidates"] = std::move(rows);
    error["truncated"] = outcome.ambiguous->truncated;
  }
  return error;
}

}  // namespace

std::optional<uint64_t> access_budget_ms(const Request& request) {
  if (std::holds_alternative<A11ySnapshot>(request)) return kSnapshotBudgetMs;
  if (std::holds_alternative<A11yRead>(request)) return kReadBudgetMs;
  if (std::holds_alternative<A11yAct>(request) || std::holds_alternative<A11yMenu>(request)) {
    return kElementBudgetMs;
  }
  if (std::holds_alternative<A11yListWindows>(request)) return kListingBudgetMs;
  if (std::holds_alternative<A11yActivate>(request)) return kActivationBudgetMs;
  // Any other alternative, such as Hello or Close, has no budget.
  return std::nullopt;
}

nlohmann::json envelope(uint64_t id, const Outcome& outcome) {
  // nlohmann::json's default object type is a std::map, which keeps keys sorted and gives the
  // ascending order the envelope promises.
  nlohmann::json response = nlohmann::json::object();
  response["id"] = id;
  response["ok"] = outcome.ok();
  if (outcome.ok()) {
    response["result"] = outcome.result;
  } else {
    response["error"] = error_object(outcome);
  }
  return response;
}

Response dispatch(Session& session, const Request& request) {
  // Each request starts with its whole budget and with every application trusted to answer.
  const AccessScope access(access_budget_ms(request));
  RequestLog log(request_id(request), request_op(request));
  Outcome outcome = run_handler(session, request);
  // Called after the handler returns, so the log receives the final error, if any, before the
  // response is built.
  log.finish(outcome.error);
  return Response{envelope(request_id(request), outcome), outcome.end};
}

}  // namespace qf
