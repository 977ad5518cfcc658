// Loud failure of the stand-in: the message first, so a test log says what went wrong.
#include "standin/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace standin {

void fatal(const char* message) {
  std::fprintf(stderr, "quillfern stand-in: fatal: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace standin
