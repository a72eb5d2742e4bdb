#pragma once
// Revealing a file in the desktop file manager: Finder through osascript on
// macOS, Explorer on Windows, nothing elsewhere. The argument lists are built
// by plain functions so that they can be checked on any system.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro {

struct Comando {
    std::string programa;
    std::vector<std::string> argumentos;
    bool operator==(const Comando&) const = default;
};

// An AppleScript string literal: the text between double quotes, with a
// backslash before every backslash and every double quote.
std::string literal_applescript(std::string_view texto);

// The two osascript runs for an absolute, normalised path: reveal, then activate.
std::vector<Comando> comandos_revelar_macos(const std::string& ruta_absoluta);

// The path in Windows' normal form: backslashes, no doubled separators, "."
// and ".." steps resolved (a lexical operation; the path need not exist).
std::string ruta_normal_windows(std::string_view ruta);

// explorer /select, <path in normal form>
Comando comando_revelar_windows(const std::string& ruta);

// Starts a program with its arguments, waits for it, and says whether it could
// be started at all.
using LanzadorPrograma = std::function<bool(const Comando&)>;

// The reveal for `sistema` ("Darwin", "Windows", anything else): nothing when no
// entry exists at `ruta`; on macOS the second run only when the first started.
// Never throws.
void revelar_en_explorador(const std::string& ruta, std::string_view sistema, const LanzadorPrograma& lanzar);

// The reveal on this system, starting the programs with QProcess (no shell).
void abrir_explorador(const std::string& ruta_archivo);

}  // namespace dalmiro
