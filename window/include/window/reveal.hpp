#pragma once
// Revealing a file in the desktop file manager: Finder through osascript on
// macOS, Explorer through the shell on Windows; elsewhere its folder is opened
// on request. The argument lists are built by plain functions so that they can
// be checked on any system.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::window {

struct Command {
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const Command&) const = default;
};

// An AppleScript string literal: the text between double quotes, with a
// backslash before every backslash and every double quote.
std::string literal_applescript(std::string_view text);

// The two osascript runs for an absolute, normalised path: reveal, then activate.
std::vector<Command> macos_reveal_commands(const std::string& absolute_path);

// The path in Windows' normal form: backslashes, no doubled separators, "."
// and ".." steps resolved (a lexical operation; the path need not exist).
std::string windows_normal_path(std::string_view path);

// Explorer's command line when the shell cannot select the file itself:
// explorer.exe /select,"<path in normal form>". A Windows path holds no
// double quote, so the quotes keep the path whole whatever its characters.
std::string explorer_select_command_line(std::string_view path);

// Starts a program with its arguments, waits for it, and says whether it could
// be started at all.
using ProgramLauncher = std::function<bool(const Command&)>;

// The reveal in Finder when `system` is "Darwin", nothing elsewhere: nothing
// either when no entry exists at `path`; the second run only when the first
// started. Never throws.
void reveal_in_finder(const std::string& path, std::string_view system, const ProgramLauncher& launch);

// The reveal on this system: on Windows through the shell, on macOS starting
// osascript with QProcess (no shell). Nothing when no entry exists at the path.
void open_explorer(const std::string& file_path);

// Where "Mostrar en carpeta" has no reveal (neither macOS nor Windows): the
// folder holding the file, to open in the system's file manager; empty where
// the reveal serves.
std::string folder_to_show(const std::string& file_path, std::string_view system);
// "Mostrar en carpeta": the reveal on macOS and Windows, elsewhere the file's
// folder opened with the system's file manager.
void show_in_folder(const std::string& file_path);
// "Abrir Excel": the file opened with the program the system has for it.
void open_with_system(const std::string& file_path);

}  // namespace dalmiro::window
