// CFNumber, CFBoolean and CFNull. A number keeps whether it was made from an integer or a
// float type; CFNumberGetValue converts to the asked type and answers false when the
// conversion loses anything (2.5 as SInt64, 300 as SInt8), passing back the nearest value as
// CF does. The constants kCFBooleanTrue, kCFBooleanFalse and kCFNull are immortal singletons,
// as in CF.
#include <cmath>
#include <cstdint>
#include <limits>

#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/fatal.h"

using namespace standin;

namespace {

// Whether a CFNumberType names an integer or a floating type; together with the byte width in
// TypeInfo, this is all the conversions below need.
enum class Form { integer, real };
struct TypeInfo {
  Form form;
  int bytes;
};

// Maps each supported type to its form and width. The Int, LongLong and Double aliases share
// entries with SInt32, SInt64 and Float64. Any other type aborts, naming the calling function.
TypeInfo type_info(CFNumberType type, const char* call) {
  switch (type) {
    case kCFNumberSInt8Type: return {Form::integer, 1};
    case kCFNumberSInt16Type: return {Form::integer, 2};
    case kCFNumberSInt32Type:
    case kCFNumberIntType: return {Form::integer, 4};
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: return {Form::integer, 8};
    case kCFNumberFloat32Type: return {Form::real, 4};
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: return {Form::real, 8};
    default: fatal((std::string(call) + ": number type not supported by the stand-in").c_str());
  }
}

// Signed range of a width in bytes: 1 gives -128 to 127, and 2 gives -32768 to 32767. Width 8 is
// handled on its own because shifting a 64-bit one left by 63 would overflow.
int64_t min_of(int bytes) { return bytes == 8 ? INT64_MIN : -(int64_t{1} << (bytes * 8 - 1)); }
int64_t max_of(int bytes) { return bytes == 8 ? INT64_MAX : (int64_t{1} << (bytes * 8 - 1)) - 1; }

// Writes into the caller's buffer at the width its type asks for. Callers clamp the value to that
// width first, so the narrowing casts drop nothing.
void store_integer(int64_t value, int bytes, void* out) {
  switch (bytes) {
    case 1: *static_cast<int8_t*>(out) = static_cast<int8_t>(value); break;
    case 2: *static_cast<int16_t*>(out) = static_cast<int16_t>(value); break;
    case 4: *static_cast<int32_t*>(out) = static_cast<int32_t>(value); break;
    default: *static_cast<int64_t*>(out) = value; break;
  }
}

// A double as a 64-bit integer, truncated toward zero and saturated; `exact` says whether
// nothing was lost.
int64_t integer_of(double value, bool& exact) {
  // NaN has no integer value, so it gives 0 and is not exact.
  exact = false;
  if (std::isnan(value)) return 0;
  // 2^63 is the smallest double too large for int64_t and is exactly representable, so this
  // comparison is exact. Casting it, or anything above it, would be undefined. -2^63 itself fits,
  // so only values below it saturate.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  const double whole = std::trunc(value);
  // 2.5 truncates to 2 and -2.5 to -2, both not exact; 7.0 stays 7 and is exact.
  exact = whole == value;
  return static_cast<int64_t>(whole);
}

}  // namespace

extern "C" {

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  if (valuePtr == nullptr) fatal("CFNumberCreate: NULL value");
  const TypeInfo info = type_info(theType, "CFNumberCreate");
  // Float32 is widened to double, which loses nothing, so every real number is stored as a double.
  if (info.form == Form::real) {
    const double value = info.bytes == 4 ? *static_cast<const float*>(valuePtr)
                                         : *static_cast<const double*>(valuePtr);
    return make_number(value);
  }
  // Integers are sign-extended from the caller's width into int64_t and stored that way, so
  // CFNumberIsFloatType answers false for them later.
  int64_t value = 0;
  switch (info.bytes) {
    case 1: value = *static_cast<const int8_t*>(valuePtr); break;
    case 2: value = *static_cast<const int16_t*>(valuePtr); break;
    case 4: value = *static_cast<const int32_t*>(valuePtr); break;
    default: value = *static_cast<const int64_t*>(valuePtr); break;
  }
  return make_number(value);
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const auto* n = checked_object<CFNumberObject>(number, CFKind::number, "CFNumberGetValue");
  if (valuePtr == nullptr) fatal("CFNumberGetValue: NULL destination");
  const TypeInfo info = type_info(theType, "CFNumberGetValue");
  if (info.form == Form::integer) {
    bool exact = true;
    // A float source is first truncated and saturated to 64 bits, and the width clamps below then
    // apply to both sources. For example, 300 asked as SInt8 clamps to 127 and the call answers
    // false.
    int64_t value = n->is_float ? integer_of(n->real, exact) : n->integer;
    if (value < min_of(info.bytes)) value = min_of(info.bytes), exact = false;
    if (value > max_of(info.bytes)) value = max_of(info.bytes), exact = false;
    store_integer(value, info.bytes, valuePtr);
    return exact;
  }
  // Reals are read back as stored. An integer is widened to double, which can round once it is
  // above 2^53.
  const double value = n->is_float ? n->real : static_cast<double>(n->integer);
  bool exact = true;
  if (!n->is_float) {
    bool back_exact = false;
    // The round trip catches that rounding. 9007199254740993 becomes 9007199254740992.0, which
    // converts back to a different integer, so the call answers false although the double is still
    // written.
    exact = integer_of(value, back_exact) == n->integer && back_exact;
  }
  if (info.bytes == 4) {
    const auto narrow = static_cast<float>(value);
    // Narrowing to Float32 is exact only if widening back gives the same double: 0.1 fails and 0.5
    // passes. NaN is skipped because it never compares equal to itself, so its conversion is not
    // counted as a loss.
    if (!std::isnan(value) && static_cast<double>(narrow) != value) exact = false;
    *static_cast<float*>(valuePtr) = narrow;
  } else {
    *static_cast<double*>(valuePtr) = value;
  }
  return exact;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  return checked_object<CFNumberObject>(number, CFKind::number, "CFNumberIsFloatType")->is_float;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  return checked_object<CFBooleanObject>(boolean, CFKind::boolean, "CFBooleanGetValue")->value;
}

}  // extern "C"

namespace standin {

// Function-local statics are built on the first call, so the constants below and any later caller
// share one object per value. Being immortal, they never enter live_objects.
CFBooleanRef boolean_of(bool value) {
  // Never destroyed: constants must outlive every object that may still refer to them.
  static const auto* const true_object = new CFBooleanObject(true);
  static const auto* const false_object = new CFBooleanObject(false);
  return static_cast<CFBooleanRef>(ref_of(value ? true_object : false_object));
}

CFNullRef null_object() {
  // The null singleton is a bare CFObject of kind null, created immortal like the booleans.
  static const auto* const object = new CFObject(CFKind::null, true);
  return static_cast<CFNullRef>(ref_of(object));
}

}  // namespace standin

extern "C" {
// Set during static initialization by calling the makers. The registry is itself a function-local
// static, so these calls work whichever source file is initialized first.
const CFBooleanRef kCFBooleanTrue = standin::boolean_of(true);
const CFBooleanRef kCFBooleanFalse = standin::boolean_of(false);
const CFNullRef kCFNull = standin::null_object();
}
