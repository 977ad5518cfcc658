// CCRandomGenerateBytes from the kernel's generator.
#include <sys/random.h>

#include <cerrno>

#include "standin/desktop.h"
#include "standin/hooks.h"

extern "C" CCRNGStatus CCRandomGenerateBytes(void* bytes, size_t count) {
  standin::refresh_desktop_from_file();
  if (standin::desktop().faults.random_bytes) return kCCRNGFailure;
  // A zero count succeeds even with a null buffer.
  if (count == 0) return kCCSuccess;
  if (bytes == nullptr) return kCCRNGFailure;
  auto* out = static_cast<unsigned char*>(bytes);
  size_t filled = 0;
  // getrandom may fill fewer bytes than asked, so this loops until all are filled, retrying on
  // EINTR and failing on any other error or a zero return.
  while (filled < count) {
    const ssize_t n = ::getrandom(out + filled, count - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kCCRNGFailure;
    filled += static_cast<size_t>(n);
  }
  return kCCSuccess;
}
