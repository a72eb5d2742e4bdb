#include "state_file.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <QByteArray>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

constexpr const char* kNombreArchivoEstado = "dalmiro_estado.json";

std::string& ruta_estado_guardada() {
    static std::string ruta;  // trivially small; written once at start
    return ruta;
}

std::optional<std::string> leer_bytes(const std::string& ruta_archivo) {
    std::ifstream entrada(path_from_utf8(ruta_archivo), std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    if (entrada.bad()) return std::nullopt;
    return bytes;
}

// The file's JSON object, or no value when it is missing, unreadable, not
// JSON or not an object.
std::optional<nlohmann::ordered_json> leer_objeto(const std::string& ruta_archivo) {
    const std::optional<std::string> bytes = leer_bytes(ruta_archivo);
    if (!bytes) return std::nullopt;
    nlohmann::ordered_json valor = nlohmann::ordered_json::parse(*bytes, nullptr, false);
    if (valor.is_discarded() || !valor.is_object()) return std::nullopt;
    return valor;
}

bool escribir_atomico(const std::string& ruta_archivo, const std::string& contenido) {
    QSaveFile archivo(QString::fromStdString(ruta_archivo));
    if (!archivo.open(QIODevice::WriteOnly)) return false;
    const auto largo = static_cast<qint64>(contenido.size());
    if (archivo.write(contenido.data(), largo) != largo) {
        archivo.cancelWriting();
        return false;
    }
    return archivo.commit();
}

// A name, text, number, true, false or null as nlohmann-json writes it with
// every non-ASCII character escaped; it throws on text that is not UTF-8.
std::string escalar_ascii(const nlohmann::ordered_json& valor) { return valor.dump(-1, ' ', true); }

// Objects and arrays are spelt out here, since dump() puts no blank after
// "," and ":" on one line.
void escribir_valor(const nlohmann::ordered_json& valor, std::string& salida) {
    if (valor.is_object()) {
        salida += '{';
        const char* separador = "";
        for (const auto& [nombre, miembro] : valor.items()) {
            salida += separador;
            salida += escalar_ascii(nombre);
            salida += ": ";
            escribir_valor(miembro, salida);
            separador = ", ";
        }
        salida += '}';
    } else if (valor.is_array()) {
        salida += '[';
        const char* separador = "";
        for (const auto& elemento : valor) {
            salida += separador;
            escribir_valor(elemento, salida);
            separador = ", ";
        }
        salida += ']';
    } else {
        salida += escalar_ascii(valor);
    }
}

}  // namespace

std::string nombre_sistema() {
#if defined(__APPLE__)
    return "Darwin";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

fs::path directorio_datos_usuario(std::string_view sistema, const char* home, const char* localappdata,
                                  const fs::path& datos_usuario) {
    if (sistema == "Darwin") return path_from_utf8(home ? home : "") / "Library" / "Application Support" / "Kestrova";
    if (sistema == "Windows")
        return localappdata ? path_from_utf8(localappdata) / "Kestrova" : fs::path(".") / "Kestrova";
    return (datos_usuario.empty() ? fs::path(".") : datos_usuario) / "Kestrova";
}

std::string obtener_ruta_estado() {
    std::error_code ec;
    // Needs no QCoreApplication: this runs before the window exists.
    const fs::path datos_usuario =
        path_from_utf8(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
    // Through Qt: on Windows it reads the UTF-16 environment, so that a user
    // name with letters outside the ANSI code page survives.
    const std::string localappdata = qEnvironmentVariable("LOCALAPPDATA").toStdString();
    const fs::path directorio = directorio_datos_usuario(
        nombre_sistema(), std::getenv("HOME"), localappdata.empty() ? nullptr : localappdata.c_str(), datos_usuario);
    // A directory that cannot be made leaves a state file that cannot be
    // written, which the window already treats as absent.
    fs::create_directories(directorio, ec);
    ruta_estado_guardada() = utf8_from_path(directorio / kNombreArchivoEstado);
    return ruta_estado_guardada();
}

const std::string& ruta_estado() { return ruta_estado_guardada(); }

void establecer_ruta_estado(const std::string& ruta) { ruta_estado_guardada() = ruta; }

std::optional<std::string> leer_ultima_ruta(const std::string& ruta_archivo) {
    const std::optional<nlohmann::ordered_json> objeto = leer_objeto(ruta_archivo);
    if (!objeto) return std::nullopt;
    const auto miembro = objeto->find("ultima_ruta");
    if (miembro == objeto->end() || !miembro->is_string()) return std::nullopt;
    std::string ruta = miembro->get<std::string>();
    if (ruta.empty()) return std::nullopt;
    return ruta;
}

bool guardar_ultima_ruta(const std::string& ruta_archivo, const std::string& carpeta) {
    try {
        std::error_code ec;
        const fs::file_status estado = fs::status(path_from_utf8(ruta_archivo), ec);
        nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
        if (estado.type() != fs::file_type::not_found) {
            if (ec) return false;
            std::optional<nlohmann::ordered_json> leido = leer_objeto(ruta_archivo);
            if (!leido) return false;  // never overwrite what is not a JSON object
            objeto = std::move(*leido);
        }
        objeto["ultima_ruta"] = carpeta;
        return escribir_atomico(ruta_archivo, json_ascii(objeto));
    } catch (const std::exception&) {
        return false;
    }
}

std::string json_ascii(const nlohmann::ordered_json& valor) {
    std::string salida;
    escribir_valor(valor, salida);
    return salida;
}

}  // namespace dalmiro
