# Warnings for every target of the project, set once here: each folder's
# targets are added after this file is included, so they all inherit them.
if(MSVC)
  add_compile_options(/W4 /utf-8)
  if(DALMIRO_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                      -Wno-missing-field-initializers)
  # GCC 12 reports false -Wrestrict positives inside libstdc++'s string code (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
    # ... and false -Wmaybe-uninitialized ones inside std::regex at -O2 (GCC bug 105562).
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  if(DALMIRO_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

if(DALMIRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer for the reading threads of a run (not together with the above).
if(DALMIRO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
