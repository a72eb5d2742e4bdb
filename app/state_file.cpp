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

void escribir_escape_u(char32_t unidad, std::string& salida) {
    static constexpr char kHex[] = "0123456789abcdef";
    salida += "\\u";
    for (int desplazamiento = 12; desplazamiento >= 0; desplazamiento -= 4)
        salida += kHex[(unidad >> desplazamiento) & 0xFu];
}

// Decodes one UTF-8 character starting at `i` and advances `i` past it.
char32_t siguiente_caracter(const std::string& texto, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(texto[k]); };
    const unsigned char primero = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (primero < 0x80) {
        cp = primero;
    } else if ((primero & 0xE0) == 0xC0) {
        cp = primero & 0x1Fu;
        extra = 1;
    } else if ((primero & 0xF0) == 0xE0) {
        cp = primero & 0x0Fu;
        extra = 2;
    } else if ((primero & 0xF8) == 0xF0) {
        cp = primero & 0x07u;
        extra = 3;
    } else {
        throw std::runtime_error("texto que no es UTF-8");
    }
    if (i + static_cast<std::size_t>(extra) >= texto.size()) throw std::runtime_error("texto UTF-8 cortado");
    for (int k = 1; k <= extra; ++k) {
        const unsigned char sigue = byte(i + static_cast<std::size_t>(k));
        if ((sigue & 0xC0) != 0x80) throw std::runtime_error("texto que no es UTF-8");
        cp = (cp << 6) | (sigue & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw std::runtime_error("texto que no es UTF-8");
    return cp;
}

void escribir_texto(const std::string& texto, std::string& salida) {
    salida += '"';
    for (std::size_t i = 0; i < texto.size();) {
        const char32_t cp = siguiente_caracter(texto, i);
        switch (cp) {
            case U'"': salida += "\\\""; break;
            case U'\\': salida += "\\\\"; break;
            case U'\n': salida += "\\n"; break;
            case U'\r': salida += "\\r"; break;
            case U'\t': salida += "\\t"; break;
            case U'\b': salida += "\\b"; break;
            case U'\f': salida += "\\f"; break;
            default:
                if (cp >= 0x20 && cp <= 0x7E) {
                    salida += static_cast<char>(cp);
                } else if (cp > 0xFFFF) {
                    const char32_t resto = cp - 0x10000;
                    escribir_escape_u(0xD800 + (resto >> 10), salida);
                    escribir_escape_u(0xDC00 + (resto & 0x3FF), salida);
                } else {
                    escribir_escape_u(cp, salida);
                }
        }
    }
    salida += '"';
}

void escribir_valor(const nlohmann::ordered_json& valor, std::string& salida) {
    if (valor.is_object()) {
        salida += '{';
        bool primero = true;
        for (const auto& [nombre, miembro] : valor.items()) {
            if (!primero) salida += ", ";
            primero = false;
            escribir_texto(nombre, salida);
            salida += ": ";
            escribir_valor(miembro, salida);
        }
        salida += '}';
    } else if (valor.is_array()) {
        salida += '[';
        bool primero = true;
        for (const auto& elemento : valor) {
            if (!primero) salida += ", ";
            primero = false;
            escribir_valor(elemento, salida);
        }
        salida += ']';
    } else if (valor.is_string()) {
        escribir_texto(valor.get_ref<const std::string&>(), salida);
    } else {
        salida += valor.dump();  // numbers, true, false, null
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
    if (sistema == "Darwin")
        return path_from_utf8(home ? home : "") / "Library" / "Application Support" / "Kestrova";
    if (sistema == "Windows")
        return localappdata ? path_from_utf8(localappdata) / "Kestrova" : fs::path(".") / "Kestrova";
    return (datos_usuario.empty() ? fs::path(".") : datos_usuario) / "Kestrova";
}

std::string obtener_ruta_estado() {
    std::error_code ec;
    // Needs no QCoreApplication: this runs before the window exists.
    const fs::path datos_usuario =
        path_from_utf8(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
    const fs::path directorio = directorio_datos_usuario(nombre_sistema(), std::getenv("HOME"),
                                                         std::getenv("LOCALAPPDATA"), datos_usuario);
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
