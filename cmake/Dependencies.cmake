# Third-party libraries. On Debian they come from the packages installed by
# scripts/deps; on macOS and Windows from Homebrew or vcpkg (vcpkg.json).
#
# Each one is reached through a target of ours (dalmiro_mupdf, dalmiro_icu,
# dalmiro_xlsxwriter, dalmiro_libzip, dalmiro_pugixml), so that one place decides
# how it is linked: with DALMIRO_STATIC_DEPS, from its static archive wherever
# one exists that can go into libdalmiro-core (see app/CMakeLists.txt), so the
# programs start without loading and relocating two dozen shared libraries.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# libxlsxwriter and libzip, static and without OpenSSL, from the prefix that
# scripts/deps builds (Debian's shared ones link libcrypto, whose loading
# costs a start more than the rest of the program). DALMIRO_DEPS_PREFIX names
# another folder; left empty, scripts/deps's own ($DALMIRO_DEPS_CACHE/prefix,
# default ~/.cache/dalmiro-deps/prefix) is used once it exists, and the
# system's shared libraries until then.
set(DALMIRO_DEPS_PREFIX "" CACHE PATH "Prefix with the static libxlsxwriter and libzip made by scripts/deps")
set(_dalmiro_deps_prefix "${DALMIRO_DEPS_PREFIX}")
if(NOT _dalmiro_deps_prefix)
  set(_dalmiro_deps_prefix "$ENV{DALMIRO_DEPS_CACHE}")
  if(NOT _dalmiro_deps_prefix)
    set(_dalmiro_deps_prefix "$ENV{HOME}/.cache/dalmiro-deps")
  endif()
  set(_dalmiro_deps_prefix "${_dalmiro_deps_prefix}/prefix")
  if(NOT EXISTS "${_dalmiro_deps_prefix}/lib/pkgconfig")
    set(_dalmiro_deps_prefix "")
  endif()
endif()
if(DALMIRO_STATIC_DEPS AND _dalmiro_deps_prefix)
  message(STATUS "libxlsxwriter and libzip from ${_dalmiro_deps_prefix}")
  list(PREPEND CMAKE_PREFIX_PATH "${_dalmiro_deps_prefix}")
elseif(DALMIRO_STATIC_DEPS)
  message(STATUS "libxlsxwriter and libzip: the system's (scripts/deps builds them without OpenSSL)")
endif()

# Debian's archives of these reach stdout, stderr or other libc data in a way
# only an executable may (built -fPIE, not -fPIC): they cannot go into a
# shared library, so their shared libraries are linked instead (so is
# glibc's libm, as always).
set(DALMIRO_NOT_PIC_ARCHIVES mujs openjp2 jbig2dec jpeg png16 bz2 m)

# dalmiro_link_deps(TARGET NAME...): links TARGET to the libraries NAME
# ("-lNAME"), each from its static archive when DALMIRO_STATIC_DEPS asks for it
# and there is one (the deps prefix first), from its shared library otherwise.
function(dalmiro_link_deps target)
  foreach(name IN LISTS ARGN)
    set(item ${name})
    if(DALMIRO_STATIC_DEPS AND NOT name IN_LIST DALMIRO_NOT_PIC_ARCHIVES)
      find_library(DALMIRO_ARCHIVE_${name} NAMES lib${name}.a HINTS ${_dalmiro_deps_prefix}/lib)
      if(DALMIRO_ARCHIVE_${name})
        set(item ${DALMIRO_ARCHIVE_${name}})
      endif()
    endif()
    target_link_libraries(${target} INTERFACE ${item})
  endforeach()
endfunction()

# MuPDF: Debian ships only static libraries (libmupdf.a, libmupdf-third.a);
# --static gives the libraries they need, in link order.
pkg_check_modules(MUPDF REQUIRED mupdf)
add_library(dalmiro_mupdf INTERFACE)
target_include_directories(dalmiro_mupdf SYSTEM INTERFACE ${MUPDF_INCLUDE_DIRS})
target_link_directories(dalmiro_mupdf INTERFACE ${MUPDF_STATIC_LIBRARY_DIRS})
dalmiro_link_deps(dalmiro_mupdf ${MUPDF_STATIC_LIBRARIES})
# MuPDF's HTML and EPUB readers need HarfBuzz, which mupdf.pc forgets. Our
# programs register the PDF reader alone and never load it (--as-needed).
target_link_libraries(dalmiro_mupdf INTERFACE harfbuzz)

# ICU: the system's shared libraries. (Debian's libicuuc.a is not
# position-independent, and building ICU takes far longer than the rest.)
find_package(ICU REQUIRED COMPONENTS uc i18n)
add_library(dalmiro_icu INTERFACE)
target_link_libraries(dalmiro_icu INTERFACE ICU::i18n ICU::uc)

# libxlsxwriter and libzip: static from the deps prefix, with what they need;
# otherwise the system's shared libraries (which bring their own needs).
foreach(_lib xlsxwriter libzip)
  string(TOUPPER ${_lib} _var)
  if(DALMIRO_STATIC_DEPS AND _dalmiro_deps_prefix)
    set(_var DEPS_${_var})  # another name: pkg_check_modules keeps what it found
  endif()
  pkg_check_modules(${_var} REQUIRED ${_lib})
  set(_target dalmiro_${_lib})
  add_library(${_target} INTERFACE)
  target_include_directories(${_target} SYSTEM INTERFACE ${${_var}_INCLUDE_DIRS})
  target_compile_options(${_target} INTERFACE ${${_var}_CFLAGS_OTHER})
  if(DALMIRO_STATIC_DEPS AND _dalmiro_deps_prefix)
    dalmiro_link_deps(${_target} ${${_var}_STATIC_LIBRARIES})
  else()
    target_link_directories(${_target} INTERFACE ${${_var}_LIBRARY_DIRS})
    target_link_libraries(${_target} INTERFACE ${${_var}_LIBRARIES})
  endif()
endforeach()

find_package(pugixml REQUIRED)
add_library(dalmiro_pugixml INTERFACE)
if(DALMIRO_STATIC_DEPS AND TARGET pugixml::static)
  target_link_libraries(dalmiro_pugixml INTERFACE pugixml::static)
else()
  target_link_libraries(dalmiro_pugixml INTERFACE pugixml::pugixml)
endif()

find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 2.1 CONFIG REQUIRED)

if(DALMIRO_BUILD_GUI)
  find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets Test)
endif()
if(DALMIRO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
