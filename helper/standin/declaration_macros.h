// What the stand-in declarations share with the SDK's own macros: enumerations declared as
// CF_ENUM does, and nullability that clang checks and other compilers ignore.
#pragma once

// The SDK declares its enumerated types with CF_ENUM: in C++ an enumeration with a fixed
// underlying type, which a plain integer does not convert to. So are they here, so that code
// handing an integer where a Mac wants the enumeration fails to compile here too.
#ifdef __cplusplus
#define STANDIN_CF_ENUM(type, name) enum name : type
#else
#define STANDIN_CF_ENUM(type, name) \
  typedef type name;                \
  enum
#endif

// Nullability as the SDK spells it: clang diagnoses a null argument where a Mac forbids one.
#if defined(__clang__)
#define STANDIN_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define STANDIN_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#else
#define STANDIN_ASSUME_NONNULL_BEGIN
#define STANDIN_ASSUME_NONNULL_END
#ifndef _Nullable
#define _Nullable
#endif
#ifndef _Nonnull
#define _Nonnull
#endif
#ifndef _Null_unspecified
#define _Null_unspecified
#endif
#endif
