# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# that std::thread and std::mutex work). Used by scripts/build-windows for the
# libraries, Qt and Dalmiro itself.
#
# DALMIRO_WINDOWS_PREFIX (environment) names the folder the Windows libraries
# were installed into; it joins the search roots, so find_package, find_library
# and pkg-config (through PKG_CONFIG_LIBDIR, set by the script) find them there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
if(DEFINED ENV{DALMIRO_WINDOWS_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{DALMIRO_WINDOWS_PREFIX})
endif()
# Programs (moc, rcc, pkg-config) come from the build machine; libraries,
# headers and packages only from the Windows roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets CMake read the DLLs a program needs (file(GET_RUNTIME_DEPENDENCIES)).
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${MINGW_TRIPLET}-objdump)
