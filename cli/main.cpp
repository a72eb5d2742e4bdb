// dalmiro-cli: the processing run and the PDF reader without a window. The
// commands live in CommandLine (command_line.hpp); `dalmiro-cli --help`
// lists them.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h
#include <shellapi.h>
#else
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "cli/command_line.hpp"
#include "f29/scan_reading.hpp"
#include "run/process.hpp"

namespace {

// Columns of the terminal on standard error; 80 when it cannot be told.
int terminal_width() {
#if !defined(_WIN32)
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

#if defined(_WIN32)
// The arguments as UTF-8 from the UTF-16 command line: the narrow argv holds
// them in the ANSI code page, where a folder such as "Año 2023 — Ñuñoa" loses
// letters (unless the manifest's UTF-8 code page is honoured, Windows 10 1903
// and later).
std::vector<std::string> utf8_arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1);  // the terminating zero
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
}
#endif

// The path of this program's executable (UTF-8), where the OCR's language
// data is looked for; empty when the system does not say.
std::string executable_path() {
#if defined(_WIN32)
    std::wstring path(32768, L'\0');
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0 || size >= path.size()) return {};
    path.resize(size);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
    return std::string(path.c_str());
#else
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
#endif
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    dalmiro::run::prepare_process();
#if defined(_WIN32)
    // The messages are UTF-8 ("Éxito", folder names): a console shows them
    // right only in that code page.
    SetConsoleOutputCP(CP_UTF8);
    // Bytes out as written, as on Linux: a text-mode stream turns "\n" into
    // "\r\n", and the CSV's own "\r\n" into "\r\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::string> args = utf8_arguments();
#else
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    const bool bar = isatty(fileno(stderr)) != 0;
    const dalmiro::cli::Terminal terminal{std::cout, std::cerr, bar, bar ? terminal_width() : 80};
    return dalmiro::cli::CommandLine(dalmiro::f29::find_tessdata_dir(executable_path())).run(args, terminal);
}
