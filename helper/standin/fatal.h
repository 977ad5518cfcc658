// The stand-in's one way to fail loudly: a message on standard error, then abort(). Used for
// misuse of the frameworks API (a double release, a NULL where CF would crash), which on a Mac
// would be a crash or silent corruption and must fail the test that caused it.
#pragma once

namespace standin {

[[noreturn]] void fatal(const char* message);

}  // namespace standin
