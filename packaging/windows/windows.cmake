# Windows: the icon and the UTF-8 manifest in both programs, and (when
# cross-compiling, where Qt's windeployqt is not at hand) the DLLs and Qt
# plug-ins they need installed next to them.

set(DALMIRO_ICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(DALMIRO_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/dalmiro.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dalmiro.rc.in ${CMAKE_CURRENT_BINARY_DIR}/dalmiro.rc @ONLY)
# Kept where the programs' folders find it: a function sees its caller's
# variables and folder, not this one's.
set_property(GLOBAL PROPERTY DALMIRO_WINDOWS_RC_FILES ${CMAKE_CURRENT_BINARY_DIR}/dalmiro.rc ${DALMIRO_ICON}
                                                      ${DALMIRO_MANIFEST})

function(dalmiro_windows_resources target)
  get_property(files GLOBAL PROPERTY DALMIRO_WINDOWS_RC_FILES)
  list(POP_FRONT files rc)
  target_sources(${target} PRIVATE ${rc})
  # Source properties belong to the folder that sets them: set in the caller's.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${files})
endfunction()

set(DALMIRO_WINDOWS_RUNTIME_DIRS "" CACHE STRING
  "Folders holding the DLLs to install next to the programs (Qt, ICU, the MinGW runtime)")

# Installs the DLLs that the programs and the given Qt plug-ins load, found
# in DALMIRO_WINDOWS_RUNTIME_DIRS by reading their import tables; the plug-ins
# go to bin/<kind>/, where Qt looks next to the program.
function(dalmiro_install_windows_runtime)
  cmake_parse_arguments(ARG "" "" "TARGETS;QT_PLUGINS" ${ARGN})
  set(executables)
  foreach(target IN LISTS ARG_TARGETS)
    list(APPEND executables "$<TARGET_FILE:${target}>")
  endforeach()
  set(modules)
  foreach(plugin IN LISTS ARG_QT_PLUGINS)
    get_target_property(location ${plugin} IMPORTED_LOCATION_RELEASE)
    if(NOT location)
      get_target_property(location ${plugin} IMPORTED_LOCATION)
    endif()
    get_filename_component(kind ${location} DIRECTORY)
    get_filename_component(kind ${kind} NAME)
    install(FILES ${location} DESTINATION bin/${kind})
    list(APPEND modules ${location})
  endforeach()
  install(CODE "set(dalmiro_runtime_dirs \"${DALMIRO_WINDOWS_RUNTIME_DIRS}\")")
  install(CODE "
    file(GET_RUNTIME_DEPENDENCIES
      EXECUTABLES ${executables}
      MODULES ${modules}
      DIRECTORIES ${DALMIRO_WINDOWS_RUNTIME_DIRS}
      PRE_EXCLUDE_REGEXES [[^api-ms-]] [[^ext-ms-]]
      RESOLVED_DEPENDENCIES_VAR resolved
      UNRESOLVED_DEPENDENCIES_VAR system)
  ")
  # CMake asks for the DLLs in lower case ("qt6core.dll"), which a Linux file
  # system does not find as Qt6Core.dll: those are looked up again ignoring
  # case, with what they need in turn.
  install(CODE [=[
    set(dalmiro_dlls)
    foreach(dir IN LISTS dalmiro_runtime_dirs)
      file(GLOB found "${dir}/*.dll")
      list(APPEND dalmiro_dlls ${found})
    endforeach()
    set(left ${system})
    set(system)
    set(seen)
    while(left)
      set(more)
      list(APPEND seen ${left})
      foreach(name IN LISTS left)
        set(match)
        foreach(dll IN LISTS dalmiro_dlls)
          get_filename_component(dll_name "${dll}" NAME)
          string(TOLOWER "${dll_name}" dll_name)
          if(dll_name STREQUAL name)
            set(match "${dll}")
            break()
          endif()
        endforeach()
        if(match)
          list(APPEND resolved "${match}")
          list(APPEND more "${match}")
        else()
          list(APPEND system ${name})
        endif()
      endforeach()
      set(left)
      if(more)
        file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${more} DIRECTORIES ${dalmiro_runtime_dirs}
          PRE_EXCLUDE_REGEXES [[^api-ms-]] [[^ext-ms-]]
          RESOLVED_DEPENDENCIES_VAR again UNRESOLVED_DEPENDENCIES_VAR left)
        list(APPEND resolved ${again})
        if(left)
          list(REMOVE_ITEM left ${seen})
        endif()
      endif()
    endwhile()
    list(REMOVE_DUPLICATES resolved)
    list(REMOVE_DUPLICATES system)
    list(JOIN system " " system_text)
    message(STATUS "DLLs of Windows itself: ${system_text}")
    file(INSTALL ${resolved} DESTINATION "${CMAKE_INSTALL_PREFIX}/bin")
  ]=])
  # Debian's MinGW runtime DLLs keep their symbols (libstdc++-6.dll: 23 MB):
  # stripped like the programs when the install strips (--strip, CPack).
  install(CODE "set(dalmiro_strip \"${CMAKE_STRIP}\")")
  install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP AND dalmiro_strip)
      foreach(dll IN LISTS resolved)
        get_filename_component(name "${dll}" NAME)
        execute_process(COMMAND "${dalmiro_strip}" --strip-unneeded "${CMAKE_INSTALL_PREFIX}/bin/${name}")
      endforeach()
    endif()
  ]])
endfunction()

# In a cross-build (no windeployqt) the DLLs and Qt plug-ins the programs
# load, installed beside them. Called once every program is defined.
function(dalmiro_install_windows_runtime_for_programs)
  if(TARGET dalmiro)
    # The platform, the native style, and the reader of icon.ico (the window's icon).
    set(_qt_plugins Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
    if(TARGET Qt6::QICOPlugin)
      list(APPEND _qt_plugins Qt6::QICOPlugin)
    endif()
    dalmiro_install_windows_runtime(TARGETS dalmiro dalmiro-cli QT_PLUGINS ${_qt_plugins})
  else()
    dalmiro_install_windows_runtime(TARGETS dalmiro-cli)
  endif()
endfunction()
