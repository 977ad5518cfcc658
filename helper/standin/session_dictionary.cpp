// CGSessionCopyCurrentDictionary over the desktop's session: NULL when there is none (or the
// call is made to fail); otherwise only the keys the desktop gives, each a CFBoolean or a
// CFNumber as the desktop stores it.
#include "standin/cf_object.h"
#include "standin/desktop.h"
#include "standin/hooks.h"

using namespace standin;

namespace {

CFTypeRef flag_value(const FlagValue& flag) {
  if (const bool* b = std::get_if<bool>(&flag)) return boolean_of(*b);
  if (const int64_t* i = std::get_if<int64_t>(&flag)) return make_number(*i);
  return make_number(std::get<double>(flag));
}

}  // namespace

extern "C" CFDictionaryRef CGSessionCopyCurrentDictionary(void) {
  refresh_desktop_from_file();
  const Desktop& d = desktop();
  if (!d.session || d.faults.session_copy) return nullptr;
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
  if (d.session->locked) {
    entries.emplace_back(make_string("CGSSessionScreenIsLocked"), flag_value(*d.session->locked));
  }
  if (d.session->on_console) {
    entries.emplace_back(make_string("kCGSSessionOnConsoleKey"), flag_value(*d.session->on_console));
  }
  return make_dictionary_adopting(std::move(entries));
}
