// The platform seam, randomness: bytes from the system's cryptographic generator, for the
// keys that make window identifiers unguessable.
#pragma once

#include <cstddef>

namespace qf {

// Fills `buffer` with `size` random bytes; false when the generator fails.
bool random_bytes(void* buffer, std::size_t size);

}  // namespace qf
