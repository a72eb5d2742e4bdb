/*
 * Finds the folder holding the program's resource files and builds full paths into it.
 * resource_folder makes the choice from values passed in, and resource_path supplies the real
 * ones.
 */
#include "window/resources.hpp"

#include "text/utf8_path.hpp"

#include <QCoreApplication>

#include <system_error>

namespace fs = std::filesystem;

namespace dalmiro::window {

fs::path resource_folder(const fs::path& program_folder, const fs::path& cwd, bool is_macos,
                         const std::function<bool(const fs::path&)>& exists) {
    if (!program_folder.empty()) {
        // Inside an app bundle the program sits in Contents/MacOS.
        const fs::path bundle = program_folder.parent_path() / "Resources";
        if (is_macos && program_folder.filename() == "MacOS" && exists(bundle)) return bundle;
        // A program in /opt/x/bin looks in /opt/x/share/dalmiro.
        const fs::path installed = program_folder.parent_path() / "share" / "dalmiro";
        if (exists(installed)) return installed;
    }
    return cwd;
}

std::string resource_path(const std::string& relative_path) {
    std::error_code ec;
    // If this fails, cwd is empty, and a path that falls back on it stays relative.
    const fs::path cwd = fs::current_path(ec);
    fs::path program;
    if (QCoreApplication::instance() != nullptr)
        program = text::path_from_utf8(QCoreApplication::applicationDirPath().toStdString());
#if defined(__APPLE__)
    constexpr bool is_macos = true;
#else
    constexpr bool is_macos = false;
#endif
    const fs::path directory = resource_folder(program, cwd, is_macos, [](const fs::path& p) {
        // A folder that cannot be examined counts as absent instead of throwing.
        std::error_code error;
        return fs::is_directory(p, error);
    });
    return text::utf8_from_path(directory / text::path_from_utf8(relative_path));
}

}  // namespace dalmiro::window
