#include "protocol/request.h"

namespace qf {

uint64_t request_id(const Request& request) {
  return std::visit([](const auto& variant) { return variant.id; }, request);
}

}  // namespace qf
