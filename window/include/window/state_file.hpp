#pragma once
// The per-user data directory and the small state file inside it, which
// remembers the folder chosen last under the member "ultima_ruta".

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dalmiro::window {

// Name of the running system as the rest of the program compares it:
// "Darwin", "Windows" or "Linux" (any other Unix reports "Linux" too).
std::string system_name();

// The per-user data directory for `system`; `home` and `localappdata` are the
// environment's values (null when unset). Every system but macOS and Windows
// uses Kestrova inside `user_data`, the desktop's per-user data folder
// (QStandardPaths' GenericDataLocation: ~/.local/share on Linux), or inside
// the working directory when that is unknown.
std::filesystem::path user_data_folder(std::string_view system, const char* home, const char* localappdata,
                                       const std::filesystem::path& user_data);

// Determines the per-user data directory, creates it when missing, and returns
// (and keeps, see current_state_path) the state file's path inside it.
std::string find_state_path();

// The path kept by the last find_state_path (or set by set_state_path).
const std::string& current_state_path();
void set_state_path(const std::string& path);

// "ultima_ruta" of the state file when the file holds a JSON object whose member
// is a non-empty text; no value on any failure.
std::optional<std::string> read_last_folder(const std::string& file_path);

// Sets "ultima_ruta" to `folder`, keeping every other member in its place.
// Creates the file when it does not exist; a file that cannot be read or does
// not hold a JSON object is left untouched. Writes through a temporary file and
// a rename. Returns whether the file was written; never throws.
bool save_last_folder(const std::string& file_path, const std::string& folder);

// One-line, pure-ASCII JSON: ", " between items, ": " after names, every
// character outside space..tilde as \uXXXX (lower-case hex, surrogate pairs
// beyond U+FFFF), the slash left alone. Throws on text that is not UTF-8.
std::string json_ascii(const nlohmann::ordered_json& valor);

}  // namespace dalmiro::window
