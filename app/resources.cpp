/*
 * Locates the resource directory by trying the bundle, then the installed directory, then falling
 * back to the working directory. directorio_recursos chooses from the values and existence test it
 * is given, and resource_path supplies the real ones.
 */
#include "resources.hpp"

#include <system_error>

#include <QCoreApplication>

#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {

fs::path directorio_recursos(const fs::path& directorio_programa, const fs::path& cwd, bool es_macos,
                             const std::function<bool(const fs::path&)>& existe) {
    if (!directorio_programa.empty()) {
        // Inside an app bundle the program sits in Contents/MacOS.
        const fs::path bundle = directorio_programa.parent_path() / "Resources";
        if (es_macos && directorio_programa.filename() == "MacOS" && existe(bundle)) return bundle;
        // A program in /opt/x/bin looks in /opt/x/share/dalmiro.
        const fs::path instalado = directorio_programa.parent_path() / "share" / "dalmiro";
        if (existe(instalado)) return instalado;
    }
    return cwd;
}

std::string resource_path(const std::string& relative_path) {
    std::error_code ec;
    // On failure this gives an empty path instead of throwing.
    const fs::path cwd = fs::current_path(ec);
    fs::path programa;
    // Qt needs the application object to know this directory; without one, programa stays empty
    // and the working directory is used.
    if (QCoreApplication::instance() != nullptr)
        programa = path_from_utf8(QCoreApplication::applicationDirPath().toStdString());
#if defined(__APPLE__)
    constexpr bool es_macos = true;
#else
    constexpr bool es_macos = false;
#endif
    const fs::path directorio = directorio_recursos(programa, cwd, es_macos, [](const fs::path& p) {
        std::error_code error;
        return fs::is_directory(p, error);
    });
    return utf8_from_path(directorio / path_from_utf8(relative_path));
}

}  // namespace dalmiro
