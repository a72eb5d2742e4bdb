/* A stand-in for explorer.exe in scripts/test-windows: appends the command
   line it was started with (UTF-8, one line) to the file named by the
   DALMIRO_RECORD_FILE environment variable, and exits. In a folder ahead of
   Windows' own on PATH, it is the explorer the window starts, which is how
   the test sees what the window asks Explorer to show. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

int main(void) {
    const wchar_t* line = GetCommandLineW();
    const wchar_t* target = _wgetenv(L"DALMIRO_RECORD_FILE");
    if (!target) return 1;
    int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, NULL, 0, NULL, NULL);
    char* utf8 = malloc((size_t)size);
    if (!utf8) return 1;
    WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, size, NULL, NULL);
    FILE* out = _wfopen(target, L"ab");
    if (!out) return 1;
    fprintf(out, "%s\n", utf8);
    fclose(out);
    free(utf8);
    return 0;
}
