#pragma once
// The per-user data directory and the small state file inside it, which
// remembers the folder chosen last under the member "ultima_ruta".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dalmiro {

// Name of the running system as the rest of the program compares it:
// "Darwin", "Windows" or "Linux" (any other Unix reports "Linux" too).
std::string nombre_sistema();

// The per-user data directory for `sistema`; `home` and `localappdata` are the
// environment's values (null when unset). Every system but macOS and Windows
// uses Kestrova inside `datos_usuario`, the desktop's per-user data folder
// (QStandardPaths' GenericDataLocation: ~/.local/share on Linux), or inside
// the working directory when that is unknown.
std::filesystem::path directorio_datos_usuario(std::string_view sistema, const char* home, const char* localappdata,
                                               const std::filesystem::path& datos_usuario);

// Determines the per-user data directory, creates it when missing, and returns
// (and keeps, see ruta_estado) the state file's path inside it.
std::string obtener_ruta_estado();

// The path kept by the last obtener_ruta_estado (or set by establecer_ruta_estado).
const std::string& ruta_estado();
void establecer_ruta_estado(const std::string& ruta);

// "ultima_ruta" of the state file when the file holds a JSON object whose member
// is a non-empty text; no value on any failure.
std::optional<std::string> leer_ultima_ruta(const std::string& ruta_archivo);

// Sets "ultima_ruta" to `carpeta`, keeping every other member in its place.
// Creates the file when it does not exist; a file that cannot be read or does
// not hold a JSON object is left untouched. Writes through a temporary file and
// a rename. Returns whether the file was written; never throws.
bool guardar_ultima_ruta(const std::string& ruta_archivo, const std::string& carpeta);

// One-line, pure-ASCII JSON: ", " between items, ": " after names, every
// character outside space..tilde as \uXXXX (lower-case hex, surrogate pairs
// beyond U+FFFF), the slash left alone. Throws on text that is not UTF-8.
std::string json_ascii(const nlohmann::ordered_json& valor);

}  // namespace dalmiro
