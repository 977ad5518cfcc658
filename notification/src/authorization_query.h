// The one query the module runs: the platform's authorization answer within a time limit.
// Implemented by macos/authorization_query_macos.mm on macOS and by
// standin/authorization_query_standin.cpp elsewhere. Never throws; returns within the limit.
#pragma once

#include "authorization_result.h"

namespace tollbeck {

// time_limit_ms is an effective limit (see time_limit.h): above 0 and at most 30000.
AuthorizationResult query_authorization(double time_limit_ms);

}  // namespace tollbeck
