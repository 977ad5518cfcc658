/*
 * Reads the id field that every request alternative carries.
 */
#include "protocol/request.h"

#include "protocol/variant_visit.h"

namespace qf {

uint64_t request_id(const Request& request) {
  return visit_variant([](const auto& variant) { return variant.id; }, request);
}

}  // namespace qf
