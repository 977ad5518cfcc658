// The stand-in's declarations are as strict as the SDK's where a difference would let code
// compile here and fail on a Mac. The enumerated types the SDK declares with CF_ENUM are
// enumerations with the SDK's underlying type, which an integer does not convert to; the
// clock ids are an enumeration too. (Nullability is checked by compiling a null argument
// with clang: tests/compile/null_argument.cpp.)
#include <cstdint>
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/frameworks.h"

namespace {

template <typename Enum, typename Underlying>
constexpr bool strict_enum = std::is_enum_v<Enum> &&
                             std::is_same_v<std::underlying_type_t<Enum>, Underlying> &&
                             !std::is_convertible_v<Underlying, Enum> &&
                             !std::is_convertible_v<int, Enum>;

static_assert(strict_enum<CGEventType, uint32_t>);
static_assert(strict_enum<CGMouseButton, uint32_t>);
static_assert(strict_enum<CGEventTapLocation, uint32_t>);
static_assert(strict_enum<CGScrollEventUnit, uint32_t>);
static_assert(strict_enum<CGEventSourceStateID, int32_t>);
static_assert(strict_enum<CGError, int32_t>);
static_assert(strict_enum<AXError, int32_t>);
static_assert(strict_enum<AXValueType, uint32_t>);
static_assert(strict_enum<CFNumberType, CFIndex>);
static_assert(std::is_enum_v<standin_clockid_t> && !std::is_convertible_v<int, standin_clockid_t>);
// The legacy AXValue type names are plain integers on a Mac, so they are no AXValueType.
static_assert(!std::is_convertible_v<decltype(kAXValueCGPointType), AXValueType>);

// The values are the SDK's: they cross into the event log and the desktop file by number.
TEST(StandinDeclarations, CarryTheSdkValues) {
  EXPECT_EQ(kCGEventOtherMouseUp, 26u);
  EXPECT_EQ(kCGEventScrollWheel, 22u);
  EXPECT_EQ(kCGMouseButtonCenter, 2u);
  EXPECT_EQ(kCGEventSourceStateHIDSystemState, 1);
  EXPECT_EQ(kCGScrollEventUnitLine, 1u);
  EXPECT_EQ(kAXErrorCannotComplete, -25204);
  EXPECT_EQ(kAXErrorActionUnsupported, -25206);
  EXPECT_EQ(kAXValueTypeAXError, 5u);
  EXPECT_EQ(kCFNumberFloat64Type, 6);
  EXPECT_EQ(CLOCK_UPTIME_RAW, 8);
}

}  // namespace
