# The desktop window (Qt 6 Widgets). Included from app/CMakeLists.txt when
# DALMIRO_BUILD_GUI is ON.

set(DALMIRO_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/resources)

# Window code in a library of its own, so that the tests can link it.
add_library(dalmiro_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dalmiro_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/elided_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reveal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dalmiro_app.hpp
  ${CMAKE_CURRENT_LIST_DIR}/elided_label.hpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_label.hpp)
set_target_properties(dalmiro_gui PROPERTIES AUTOMOC ON)
target_include_directories(dalmiro_gui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dalmiro_gui PUBLIC dalmiro_core Qt6::Widgets nlohmann_json::nlohmann_json)
dalmiro_warnings(dalmiro_gui)

# Qt's own Spanish texts (the folder chooser, the buttons of the message
# boxes) travel inside the program as the resource :/traducciones/qtbase_es.qm.
# A .qm file is the same on every platform, so a cross build may take it from
# the build machine's Qt (Debian: qt6-translations-l10n).
set(DALMIRO_QT_TRANSLATIONS_DIR "" CACHE PATH
  "Folder with Qt's qtbase_es.qm (default: that of the Qt in use, then the system's)")
set(_dalmiro_qt_translations ${DALMIRO_QT_TRANSLATIONS_DIR})
if(TARGET Qt6::qmake)
  foreach(_property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NOCONFIG)
    get_target_property(_qmake Qt6::qmake ${_property})
    if(_qmake)
      execute_process(COMMAND ${_qmake} -query QT_INSTALL_TRANSLATIONS
        OUTPUT_VARIABLE _qmake_translations OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      list(APPEND _dalmiro_qt_translations ${_qmake_translations})
      break()
    endif()
  endforeach()
endif()
find_file(DALMIRO_QTBASE_ES_QM qtbase_es.qm
  HINTS ${_dalmiro_qt_translations}
  PATHS /usr/share/qt6/translations /usr/local/share/qt6/translations
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(DALMIRO_QTBASE_ES_QM)
  set(_dalmiro_qm_dir ${CMAKE_CURRENT_BINARY_DIR}/traducciones)
  configure_file(${DALMIRO_QTBASE_ES_QM} ${_dalmiro_qm_dir}/qtbase_es.qm COPYONLY)
  qt_add_resources(dalmiro_gui traducciones PREFIX /traducciones BASE ${_dalmiro_qm_dir}
    FILES ${_dalmiro_qm_dir}/qtbase_es.qm)
else()
  message(WARNING "qtbase_es.qm not found (set DALMIRO_QT_TRANSLATIONS_DIR): the program will look for "
                  "Qt's Spanish texts in Qt's own translations folder at run time")
endif()

# On macOS the pictures travel inside the bundle's Resources folder.
set(DALMIRO_BUNDLE_RESOURCES ${DALMIRO_RESOURCES_DIR}/icon.png ${DALMIRO_RESOURCES_DIR}/icon.ico)
set_source_files_properties(${DALMIRO_BUNDLE_RESOURCES} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

add_executable(dalmiro WIN32 MACOSX_BUNDLE ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${DALMIRO_BUNDLE_RESOURCES})
target_link_libraries(dalmiro PRIVATE dalmiro_gui)
set_target_properties(dalmiro PROPERTIES
  AUTOMOC ON
  INSTALL_RPATH "${DALMIRO_INSTALL_RPATH}"
  MACOSX_BUNDLE_BUNDLE_NAME Dalmiro
  MACOSX_BUNDLE_GUI_IDENTIFIER com.kestrova.dalmiro
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})
dalmiro_warnings(dalmiro)
if(WIN32)
  dalmiro_windows_resources(dalmiro)
endif()

# Installed layout: programs in bin/, pictures in share/dalmiro/ (found there by
# resource_path through <bin>/../share/dalmiro), or inside the macOS bundle.
install(TARGETS dalmiro
  BUNDLE DESTINATION .
  RUNTIME DESTINATION bin)
if(NOT APPLE)
  install(FILES ${DALMIRO_RESOURCES_DIR}/icon.png ${DALMIRO_RESOURCES_DIR}/icon.ico DESTINATION share/dalmiro)
endif()
if(UNIX AND NOT APPLE)
  install(FILES ${DALMIRO_RESOURCES_DIR}/dalmiro.desktop DESTINATION share/applications)
  install(FILES ${DALMIRO_RESOURCES_DIR}/icon.png DESTINATION share/icons/hicolor/256x256/apps RENAME dalmiro.png)
endif()

# Qt's own libraries and plug-ins next to the program on Windows and macOS
# (a cross-build for Windows has no windeployqt: app/windows/windows.cmake).
if((WIN32 OR APPLE) AND NOT CMAKE_CROSSCOMPILING AND COMMAND qt_generate_deploy_app_script)
  qt_generate_deploy_app_script(TARGET dalmiro FILENAME_VARIABLE dalmiro_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${dalmiro_deploy_script})
endif()
