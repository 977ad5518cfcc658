// CFArray and CFDictionary with the CFType callbacks: they retain what they are given and
// release it when they go. Dictionary keys are found with CFEqual, so a key string made
// anew finds the entry. Other callbacks are not supported (the product never uses them).
#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/fatal.h"

using namespace standin;

namespace {

// These wrappers are what the kCFType callback constants point at; the create functions recognise
// the constants by address.
const void* retain_callback(CFAllocatorRef, const void* value) { return CFRetain(value); }
void release_callback(CFAllocatorRef, const void* value) { CFRelease(value); }

const CFArrayObject* array_of(CFArrayRef array, const char* call) {
  return checked_object<CFArrayObject>(array, CFKind::array, call);
}
const CFDictionaryObject* dictionary_of(CFDictionaryRef dictionary, const char* call) {
  return checked_object<CFDictionaryObject>(dictionary, CFKind::dictionary, call);
}

}  // namespace

extern "C" {

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retain_callback, release_callback, nullptr,
                                                nullptr};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, reinterpret_cast<const void*>(retain_callback),
    reinterpret_cast<const void*>(release_callback), nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, reinterpret_cast<const void*>(retain_callback),
    reinterpret_cast<const void*>(release_callback), nullptr, nullptr};

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
  // This compares addresses, so a copy of kCFTypeArrayCallBacks with identical fields is still
  // refused.
  if (callBacks != &kCFTypeArrayCallBacks) {
    fatal("CFArrayCreate: the stand-in supports only kCFTypeArrayCallBacks");
  }
  // Zero values with a NULL pointer is allowed and gives an empty array.
  if (numValues < 0 || (values == nullptr && numValues > 0)) fatal("CFArrayCreate: no values");
  std::vector<CFTypeRef> retained;
  retained.reserve(static_cast<size_t>(numValues));
  // Each value is retained before the new array adopts it, so the caller's own references stay the
  // caller's to release.
  for (CFIndex i = 0; i < numValues; ++i) retained.push_back(CFRetain(values[i]));
  return make_array_adopting(std::move(retained));
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
  return static_cast<CFIndex>(array_of(theArray, "CFArrayGetCount")->values.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const auto& values = array_of(theArray, "CFArrayGetValueAtIndex")->values;
  // An index below 0 or at or past the count aborts instead of reading outside the storage.
  if (idx < 0 || static_cast<size_t>(idx) >= values.size()) {
    fatal("CFArrayGetValueAtIndex: index out of bounds");
  }
  // The value comes back without a retain; it stays valid only while the array holds it.
  return values[static_cast<size_t>(idx)];
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (keyCallBacks != &kCFTypeDictionaryKeyCallBacks ||
      valueCallBacks != &kCFTypeDictionaryValueCallBacks) {
    fatal("CFDictionaryCreate: the stand-in supports only the kCFType dictionary callbacks");
  }
  if (numValues < 0 || ((keys == nullptr || values == nullptr) && numValues > 0)) {
    fatal("CFDictionaryCreate: no keys or values");
  }
  // Duplicate keys are found by a linear CFEqual scan over the entries kept so far, which is
  // quadratic in the key count.
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
  for (CFIndex i = 0; i < numValues; ++i) {
    bool repeated = false;
    for (const auto& entry : entries) repeated = repeated || CFEqual(entry.first, keys[i]);
    // A skipped duplicate is never retained, so nothing leaks. For example, keys a, b, a with
    // values 1, 2, 3 give {a: 1, b: 2}.
    if (repeated) continue;  // adding an existing key keeps the first value, as CF does
    entries.emplace_back(CFRetain(keys[i]), CFRetain(values[i]));
  }
  return make_dictionary_adopting(std::move(entries));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  return static_cast<CFIndex>(dictionary_of(theDict, "CFDictionaryGetCount")->entries.size());
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  const auto* dictionary = dictionary_of(theDict, "CFDictionaryGetValue");
  if (key == nullptr) fatal("CFDictionaryGetValue: NULL key");
  // The lookup is a linear scan with CFEqual, so a newly made key string equal to a stored key
  // finds its entry.
  for (const auto& [entry_key, value] : dictionary->entries) {
    if (CFEqual(entry_key, key)) return value;
  }
  // CFRetain aborts on NULL, so no stored value is NULL, and a NULL result always means the key is
  // absent.
  return nullptr;
}

}  // extern "C"
