// Feeds arbitrary bytes to the request decoder as one request line. The decoder must return
// a request or a refusal for every input: no crash, no leak, no undefined behaviour, no
// exception, whatever the nesting, encoding or size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/request_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::optional<qf::Request> request = qf::decode_request(line);
  if (request) (void)qf::request_id(*request);
  return 0;
}
