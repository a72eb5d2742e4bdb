# The desktop window (Qt 6 Widgets). Included from app/CMakeLists.txt when
# DALMIRO_BUILD_GUI is ON.

set(DALMIRO_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/resources)

# Window code in a library of its own, so that the tests can link it.
add_library(dalmiro_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dalmiro_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reveal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dalmiro_app.hpp
  ${CMAKE_CURRENT_LIST_DIR}/wrap_label.hpp)
set_target_properties(dalmiro_gui PROPERTIES AUTOMOC ON)
target_include_directories(dalmiro_gui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dalmiro_gui PUBLIC dalmiro_engine Qt6::Widgets nlohmann_json::nlohmann_json)
dalmiro_warnings(dalmiro_gui)

# On macOS the pictures travel inside the bundle's Resources folder.
set(DALMIRO_BUNDLE_RESOURCES ${DALMIRO_RESOURCES_DIR}/icon.png ${DALMIRO_RESOURCES_DIR}/icon.ico)
set_source_files_properties(${DALMIRO_BUNDLE_RESOURCES} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

add_executable(dalmiro WIN32 MACOSX_BUNDLE ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${DALMIRO_BUNDLE_RESOURCES})
target_link_libraries(dalmiro PRIVATE dalmiro_gui)
set_target_properties(dalmiro PROPERTIES
  AUTOMOC ON
  MACOSX_BUNDLE_BUNDLE_NAME Dalmiro
  MACOSX_BUNDLE_GUI_IDENTIFIER com.kestrova.dalmiro
  MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
  MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})
dalmiro_warnings(dalmiro)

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

# Qt's own libraries and plug-ins next to the program on Windows and macOS.
if((WIN32 OR APPLE) AND COMMAND qt_generate_deploy_app_script)
  qt_generate_deploy_app_script(TARGET dalmiro FILENAME_VARIABLE dalmiro_deploy_script NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${dalmiro_deploy_script})
endif()

include(${PROJECT_SOURCE_DIR}/cmake/Packaging.cmake)
