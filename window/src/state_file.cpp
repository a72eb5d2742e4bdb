#include "window/state_file.hpp"

#include "text/utf8_path.hpp"

#include <QByteArray>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace dalmiro::window {
namespace {

constexpr const char* kStateFileName = "dalmiro_estado.json";

std::string& saved_state_path() {
    static std::string path;  // trivially small; written once at start
    return path;
}

std::optional<std::string> file_contents(const std::string& file_path) {
    std::ifstream entry(text::path_from_utf8(file_path), std::ios::binary);
    if (!entry) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    if (entry.bad()) return std::nullopt;
    return bytes;
}

// The file's JSON object, or no value when it is missing, unreadable, not
// JSON or not an object.
std::optional<nlohmann::ordered_json> read_object(const std::string& file_path) {
    const std::optional<std::string> bytes = file_contents(file_path);
    if (!bytes) return std::nullopt;
    nlohmann::ordered_json valor = nlohmann::ordered_json::parse(*bytes, nullptr, false);
    if (valor.is_discarded() || !valor.is_object()) return std::nullopt;
    return valor;
}

bool write_atomically(const std::string& file_path, const std::string& content) {
    QSaveFile file(QString::fromStdString(file_path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto largo = static_cast<qint64>(content.size());
    if (file.write(content.data(), largo) != largo) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A name, text, number, true, false or null as nlohmann-json writes it with
// every non-ASCII character escaped; it throws on text that is not UTF-8.
std::string ascii_scalar(const nlohmann::ordered_json& valor) { return valor.dump(-1, ' ', true); }

// Objects and arrays are spelt out here, since dump() puts no blank after
// "," and ":" on one line.
void write_value(const nlohmann::ordered_json& valor, std::string& output) {
    if (valor.is_object()) {
        output += '{';
        const char* separator = "";
        for (const auto& [name, member] : valor.items()) {
            output += separator;
            output += ascii_scalar(name);
            output += ": ";
            write_value(member, output);
            separator = ", ";
        }
        output += '}';
    } else if (valor.is_array()) {
        output += '[';
        const char* separator = "";
        for (const auto& element : valor) {
            output += separator;
            write_value(element, output);
            separator = ", ";
        }
        output += ']';
    } else {
        output += ascii_scalar(valor);
    }
}

}  // namespace

std::string system_name() {
#if defined(__APPLE__)
    return "Darwin";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

fs::path user_data_folder(std::string_view system, const char* home, const char* localappdata,
                          const fs::path& user_data) {
    if (system == "Darwin")
        return text::path_from_utf8(home ? home : "") / "Library" / "Application Support" / "Kestrova";
    if (system == "Windows")
        return localappdata ? text::path_from_utf8(localappdata) / "Kestrova" : fs::path(".") / "Kestrova";
    return (user_data.empty() ? fs::path(".") : user_data) / "Kestrova";
}

std::string find_state_path() {
    std::error_code ec;
    // Needs no QCoreApplication: this runs before the window exists.
    const fs::path user_data =
        text::path_from_utf8(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
    // Through Qt: on Windows it reads the UTF-16 environment, so that a user
    // name with letters outside the ANSI code page survives.
    const std::string localappdata = qEnvironmentVariable("LOCALAPPDATA").toStdString();
    const fs::path directory = user_data_folder(system_name(), std::getenv("HOME"),
                                                localappdata.empty() ? nullptr : localappdata.c_str(), user_data);
    // A directory that cannot be made leaves a state file that cannot be
    // written, which the window already treats as absent.
    fs::create_directories(directory, ec);
    saved_state_path() = text::utf8_from_path(directory / kStateFileName);
    return saved_state_path();
}

const std::string& current_state_path() { return saved_state_path(); }

void set_state_path(const std::string& path) { saved_state_path() = path; }

std::optional<std::string> read_last_folder(const std::string& file_path) {
    const std::optional<nlohmann::ordered_json> object = read_object(file_path);
    if (!object) return std::nullopt;
    const auto member = object->find("ultima_ruta");
    if (member == object->end() || !member->is_string()) return std::nullopt;
    std::string path = member->get<std::string>();
    if (path.empty()) return std::nullopt;
    return path;
}

bool save_last_folder(const std::string& file_path, const std::string& folder) {
    try {
        std::error_code ec;
        const fs::file_status state = fs::status(text::path_from_utf8(file_path), ec);
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        if (state.type() != fs::file_type::not_found) {
            if (ec) return false;
            std::optional<nlohmann::ordered_json> read_done = read_object(file_path);
            if (!read_done) return false;  // never overwrite what is not a JSON object
            object = std::move(*read_done);
        }
        object["ultima_ruta"] = folder;
        return write_atomically(file_path, json_ascii(object));
    } catch (const std::exception&) {
        return false;
    }
}

std::string json_ascii(const nlohmann::ordered_json& valor) {
    std::string output;
    write_value(valor, output);
    return output;
}

}  // namespace dalmiro::window
