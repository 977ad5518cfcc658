// Stand-in declarations of the CoreFoundation subset quillfern uses. As in the SDK, these
// are not audited for nullability: their pointers say nothing either way.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "standin/declaration_macros.h"

#ifdef __cplusplus
extern "C" {
#endif
typedef const void* CFTypeRef;
typedef unsigned long CFTypeID;
// Signed, so lengths and indexes can hold -1, which CFStringGetMaximumSizeForEncoding returns when
// the size overflows.
typedef signed long CFIndex;
typedef unsigned long CFOptionFlags;
// Booleans cross the API as one byte, which is 0 or 1 when set from a C++ bool, as
// CFNumberGetValue does.
typedef unsigned char Boolean;
typedef unsigned char UInt8;
// One UTF-16 code unit; string lengths and ranges count these.
typedef uint16_t UniChar;
typedef unsigned long UniCharCount;
typedef uint32_t CFStringEncoding;

// Each reference type points to a distinct incomplete struct, so mixing them is a compile error,
// yet all still convert to CFTypeRef.
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFAttributedString* CFAttributedStringRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFNull* CFNullRef;

// A span given as a location and a length. The string calls abort unless both are non-negative and
// the span ends within the string.
typedef struct {
  CFIndex location;
  CFIndex length;
} CFRange;

// static inline, so every file that includes this header gets its own copy, usable from C and C++
// alike.
static inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
  CFRange range;
  range.location = location;
  range.length = length;
  return range;
}

enum { kCFStringEncodingUTF8 = 0x08000100 };

// Int shares SInt32's 4-byte handling, LongLong shares SInt64's and Double shares Float64's. A
// type missing from this list aborts in the number functions.
STANDIN_CF_ENUM(CFIndex, CFNumberType){
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberIntType = 9,
  kCFNumberLongLongType = 11,
  kCFNumberDoubleType = 13,
};

extern const CFAllocatorRef kCFAllocatorDefault;
// Immortal singletons created during static initialization; they are never counted as live
// objects.
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
extern const CFNullRef kCFNull;  // the singleton null instance

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);

CFTypeID CFStringGetTypeID(void);
CFTypeID CFAttributedStringGetTypeID(void);
CFTypeID CFNumberGetTypeID(void);
CFTypeID CFBooleanGetTypeID(void);
CFTypeID CFArrayGetTypeID(void);
CFTypeID CFDictionaryGetTypeID(void);
CFTypeID CFNullGetTypeID(void);

// Returns NULL for malformed UTF-8, and aborts for a negative length or an encoding other than
// UTF-8.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFIndex CFStringGetLength(CFStringRef theString);  // in UTF-16 units
// Returns the UTF-16 units converted and reports the bytes through usedBufLen; a NULL buffer
// measures the range without writing anything.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean isExternalRepresentation, UInt8* buffer,
                         CFIndex maxBufLen, CFIndex* usedBufLen);
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
// Returns length * 3 for UTF-8, or -1 when that product would overflow.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

// The attributes argument is accepted and ignored.
CFAttributedStringRef CFAttributedStringCreate(CFAllocatorRef alloc, CFStringRef str,
                                               CFDictionaryRef attributes);
CFStringRef CFAttributedStringGetString(CFAttributedStringRef aStr);

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr);
// Returns false when the conversion loses information, but still writes the nearest value.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
Boolean CFNumberIsFloatType(CFNumberRef number);

Boolean CFBooleanGetValue(CFBooleanRef boolean);

// Retain and release hooks applied to array elements; the other callback fields are untyped
// pointers.
typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef struct {
  CFIndex version;
  CFArrayRetainCallBack retain;
  CFArrayReleaseCallBack release;
  const void* copyDescription;
  const void* equal;
} CFArrayCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef theArray);
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

// Every field here is an untyped pointer, unlike the array callbacks, whose retain and release
// fields are function pointers.
typedef struct {
  CFIndex version;
  const void* retain;
  const void* release;
  const void* copyDescription;
  const void* equal;
  const void* hash;
} CFDictionaryKeyCallBacks;
typedef struct {
  CFIndex version;
  const void* retain;
  const void* release;
  const void* copyDescription;
  const void* equal;
} CFDictionaryValueCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys,
                                   const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);

#ifdef __cplusplus
}  // extern "C"
#endif
