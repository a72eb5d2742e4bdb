# Packages made with CPack from the install rules: a DEB on Debian and Ubuntu,
# a drag-and-drop DMG on macOS, an NSIS installer and a ZIP on Windows.
#   cmake --build build --target package     (or: cd build && cpack)

set(CPACK_PACKAGE_NAME dalmiro)
set(CPACK_PACKAGE_VENDOR Kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Resumen en Excel de declaraciones F29 en PDF")
set(CPACK_PACKAGE_DESCRIPTION
  "Lee una carpeta de declaraciones mensuales de IVA (Formulario 29 del SII) en PDF y escribe un libro XLSX con una hoja por periodo y la hoja Detalle.")
# The DEB names a maintainer; Kestrova without an address, as it has none a user could write to.
set(CPACK_PACKAGE_CONTACT "Kestrova")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dalmiro)
if(DALMIRO_BUILD_GUI)
  set(CPACK_PACKAGE_EXECUTABLES dalmiro Dalmiro)  # the Start-menu entry on Windows
endif()
set(CPACK_STRIP_FILES ON)

if(APPLE)
  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_DMG_VOLUME_NAME Dalmiro)
elseif(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_NSIS_DISPLAY_NAME Dalmiro)
  set(CPACK_NSIS_PACKAGE_NAME Dalmiro)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
  # The icon of the entry in Apps & features (a backslash: a registry path).
  if(DALMIRO_BUILD_GUI)
    set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\dalmiro.exe)
  else()
    set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\dalmiro-cli.exe)
  endif()
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # The uninstaller removes the vendor's key too once nothing else is in it
  # (CPack's own removes the product's key only). Single quotes: CPack turns
  # double quotes in these commands into list separators.
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey SHCTX 'Software\Kestrova\Dalmiro'
  DeleteRegKey /ifempty SHCTX 'Software\Kestrova'
]=])
  # A 64-bit installer for 64-bit programs (NSIS makes 32-bit ones unless told),
  # installing into the 64-bit Program Files.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Library dependencies (libqt6widgets6, libxlsxwriter, libzip, ICU, ...) read from the binaries.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt's platform plug-ins (xcb, wayland) are packaged apart from its libraries.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2 | fonts-liberation, fonts-noto-color-emoji")
endif()

include(CPack)
