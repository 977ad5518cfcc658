# Toolchain file for scripts/package-macos.sh on Linux: clang 16 and lld against the macOS SDK
# named by QF_MACOS_SDK, for the architecture in QF_MACOS_ARCH (x86_64 or arm64), with the
# linker and a do-nothing install_name_tool in QF_MACOS_TOOLS.
#
# It links nothing beyond the SDK. In particular no stand-in for the compiler runtime's
# availability check (what `@available` calls): a Linux clang has no correct one, and a wrong
# one would send every Mac down the newest code path. Code that needs such a check fails to
# link here instead; the shipped code asks the running system itself (respondsToSelector:).
set(CMAKE_SYSTEM_NAME Darwin)
set(QF_MACOS_SDK "$ENV{QF_MACOS_SDK}")
set(QF_MACOS_ARCH "$ENV{QF_MACOS_ARCH}")
set(QF_MACOS_TOOLS "$ENV{QF_MACOS_TOOLS}")
set(CMAKE_SYSTEM_PROCESSOR ${QF_MACOS_ARCH})
set(CMAKE_OSX_SYSROOT ${QF_MACOS_SDK})
set(CMAKE_OSX_ARCHITECTURES ${QF_MACOS_ARCH})
foreach(lang C CXX OBJC OBJCXX)
  set(CMAKE_${lang}_COMPILER_TARGET ${QF_MACOS_ARCH}-apple-darwin)
endforeach()
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_OBJC_COMPILER clang-16)
set(CMAKE_OBJCXX_COMPILER clang++-16)
set(CMAKE_INSTALL_NAME_TOOL ${QF_MACOS_TOOLS}/install_name_tool)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${QF_MACOS_TOOLS}")
endforeach()
set(CMAKE_FIND_ROOT_PATH ${QF_MACOS_SDK})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
