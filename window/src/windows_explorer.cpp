#include "windows_explorer.hpp"

#include "window/reveal.hpp"

#include <QString>
#include <shlobj.h>
#include <windows.h>

#include <string>

namespace dalmiro::window {
namespace {

// COM for the calling thread, released on the way out only when this took it
// (Qt's thread already holds it as a single-threaded apartment).
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

bool select_with_shell(const std::wstring& path) {
    ComApartment com;
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
    if (item == nullptr) return false;
    const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    return SUCCEEDED(result);
}

// Explorer from the Windows folder by its full name, so that no explorer.exe
// in the current folder or on PATH is started instead; no shell reads the line.
bool select_with_explorer_command(const std::wstring& command_line) {
    wchar_t windows_folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows_folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring explorer = std::wstring(windows_folder, length) + L"\\explorer.exe";
    std::wstring line = command_line;  // CreateProcessW may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(explorer.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::wstring wide_from_utf8(const std::string& text) { return QString::fromStdString(text).toStdWString(); }

}  // namespace

bool select_in_windows_explorer(const std::string& absolute_path) {
    return select_with_shell(wide_from_utf8(windows_normal_path(absolute_path))) ||
           select_with_explorer_command(wide_from_utf8(explorer_select_command_line(absolute_path)));
}

}  // namespace dalmiro::window
