// Random bytes on the Mac: CommonCrypto's generator.
#include "platform/random_bytes.h"

#include "platform/frameworks.h"

namespace qf {

bool random_bytes(void* buffer, std::size_t size) {
  return CCRandomGenerateBytes(buffer, size) == kCCSuccess;
}

}  // namespace qf
