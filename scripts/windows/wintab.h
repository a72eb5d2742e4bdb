/* Debian's Qt source leaves out Wacom's wintab.h (its licence): Wine's
   wintab.h (LGPL, Debian's libwine-dev) stands in, with the macros it and
   Qt's tablet support expect from a Windows SDK. */
#ifndef DECL_WINELIB_TYPE_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(name) name##W
#else
#define WINELIB_NAME_AW(name) name##A
#endif
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#define API WINAPI
#endif
#include "wine_wintab.h"
