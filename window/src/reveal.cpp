/*
 * Shows a finished workbook to the user, either selected in the system's file manager or opened
 * with its usual program. On macOS and Windows the file itself is selected, after a check that it
 * exists and a conversion to an absolute path; elsewhere show_in_folder opens the parent folder.
 * The functions that build commands and paths work on text alone, apart from those that start
 * something.
 */
#include "window/reveal.hpp"

#include "text/utf8_path.hpp"
#include "window/state_file.hpp"

#ifdef _WIN32
#include "windows_explorer.hpp"
#endif

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace dalmiro::window {
namespace {

// The absolute, lexically normalised path without a trailing separator.
std::string normal_absolute_path(const std::string& path) {
    fs::path normal = fs::absolute(text::path_from_utf8(path)).lexically_normal();
    // "/a/b/" is still "/a/b/" after normalising and has no file name, so its parent "/a/b" is
    // taken. The root "/" has no relative part and stays as it is.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return text::utf8_from_path(normal);
}

// Hands `reveal` the absolute, normalised path of an existing entry; nothing
// for a missing one. A reveal that fails is not worth a message.
template <typename Reveal>
void reveal_existing(const std::string& path, Reveal reveal) {
    try {
        if (text::entry_exists(text::path_from_utf8(path))) reveal(normal_absolute_path(path));
    } catch (const std::exception&) {}
}

// execute waits for the program to end, so commands launched in turn do not overlap. A program
// that started and then crashed counts as launched.
bool launch_with_qprocess(const Command& command) {
    QStringList arguments;
    for (const std::string& argument : command.arguments) arguments << QString::fromStdString(argument);
    // -2: the program could not be started; its exit status is not examined.
    return QProcess::execute(QString::fromStdString(command.program), arguments) != -2;
}

}  // namespace

std::string literal_applescript(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        // Backslash and quote would otherwise end or alter the literal: a"b becomes "a\"b".
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    literal += '"';
    return literal;
}

std::vector<Command> macos_reveal_commands(const std::string& absolute_path) {
    return {
        {"osascript", {"-e", "tell application \"Finder\" to reveal POSIX file " + literal_applescript(absolute_path)}},
        {"osascript", {"-e", "tell application \"Finder\" to activate"}},
    };
}

// Normalises by text alone, without looking at the disk, so it works on any system.
// "C:/a/./b/../c" becomes "C:\a\c".
std::string windows_normal_path(std::string_view path) {
    std::string text(path);
    for (char& c : text)
        if (c == '/') c = '\\';

    // Drive ("C:") or UNC share ("\\server\share"), then the root separator.
    std::string drive;
    std::size_t start = 0;
    if (text.size() >= 2 && text[1] == ':') {
        drive = text.substr(0, 2);
        start = 2;
    } else if (text.size() > 2 && text[0] == '\\' && text[1] == '\\' && text[2] != '\\') {
        std::size_t server_end = text.find('\\', 2);
        std::size_t resource_end =
            server_end == std::string::npos ? std::string::npos : text.find('\\', server_end + 1);
        // A share needs a server and something after it. In "\\srv\share\x" the drive is
        // "\\srv\share" and the rest starts at index 11; with nothing after the share, the drive
        // is the whole text.
        if (server_end != std::string::npos && server_end + 1 < text.size()) {
            drive = text.substr(0, resource_end);
            start = resource_end == std::string::npos ? text.size() : resource_end;
        }
    }
    // Separates "C:\x" from "C:x", which is relative to the drive's current folder and must not
    // gain a separator.
    const bool with_root = start < text.size() && text[start] == '\\';

    std::vector<std::string> parts;
    std::size_t i = start;
    while (i < text.size()) {
        while (i < text.size() && text[i] == '\\') ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != '\\') ++end;
        const std::string part = text.substr(i, end - i);
        i = end;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." removes the part before it. At the root there is nothing above, so it is
            // dropped; in a relative path it is kept, and "a\..\..\b" becomes "..\b".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!with_root)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }

    std::string normal = drive + (with_root ? "\\" : "");
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) normal += '\\';
        normal += parts[k];
    }
    // A path that cancels itself out, such as "a\..", means the current folder.
    return normal.empty() ? "." : normal;
}

std::string explorer_select_command_line(std::string_view path) {
    // The quotes hold a path with spaces or commas together.
    return "explorer.exe /select,\"" + windows_normal_path(path) + "\"";
}

void reveal_in_finder(const std::string& path, std::string_view system, const ProgramLauncher& launch) {
    if (system != "Darwin") return;
    reveal_existing(path, [&](const std::string& absolute) {
        const std::vector<Command> commands = macos_reveal_commands(absolute);
        // Finder is brought to the front only if the reveal command could be started.
        if (launch(commands[0])) launch(commands[1]);
    });
}

void open_explorer(const std::string& file_path) {
#ifdef _WIN32
    reveal_existing(file_path, [](const std::string& absolute) { select_in_windows_explorer(absolute); });
#else
    reveal_in_finder(file_path, system_name(), launch_with_qprocess);
#endif
}

std::string folder_to_show(const std::string& file_path, std::string_view system) {
    // An empty result tells show_in_folder that this system can select the file itself.
    if (system == "Darwin" || system == "Windows") return {};
    return text::utf8_from_path(text::path_from_utf8(file_path).parent_path());
}

void show_in_folder(const std::string& file_path) {
    const std::string folder = folder_to_show(file_path, system_name());
    if (folder.empty())
        open_explorer(file_path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void open_with_system(const std::string& file_path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file_path)));
}

}  // namespace dalmiro::window
