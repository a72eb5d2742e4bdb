# Third-party libraries. On Debian they come from the packages installed by
# scripts/deps; on macOS and Windows from Homebrew or vcpkg (vcpkg.json).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# MuPDF: Debian ships only static libraries, and the .pc file forgets HarfBuzz.
pkg_check_modules(MUPDF REQUIRED IMPORTED_TARGET mupdf)
add_library(dalmiro_mupdf INTERFACE)
target_include_directories(dalmiro_mupdf SYSTEM INTERFACE ${MUPDF_INCLUDE_DIRS})
target_link_directories(dalmiro_mupdf INTERFACE ${MUPDF_STATIC_LIBRARY_DIRS})
target_link_libraries(dalmiro_mupdf INTERFACE ${MUPDF_STATIC_LIBRARIES} harfbuzz)

find_package(ICU REQUIRED COMPONENTS uc i18n)

pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(CLI11 2.1 CONFIG REQUIRED)

if(DALMIRO_BUILD_GUI)
  find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets Test)
endif()
if(DALMIRO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
