/*
 * Shows a file in the desktop file manager by turning its path into command lines and passing them
 * to a launcher function. Control runs from abrir_explorador, which supplies the running system's
 * name and a QProcess launcher, to revelar_en_explorador, which checks that the entry exists and
 * chooses the commands. The path and command builders keep no state and start nothing, so a
 * different launcher is enough to observe the commands without running them.
 */
#include "reveal.hpp"

#include <exception>
#include <filesystem>
#include <system_error>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/state_file.hpp"
#include "text/utf8_path.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

// The absolute, lexically normalised path without a trailing separator.
std::string ruta_absoluta_normal(const std::string& ruta) {
    // Relative paths are resolved against the working directory. Failures here throw and are
    // caught in revelar_en_explorador.
    fs::path normal = fs::absolute(path_from_utf8(ruta)).lexically_normal();
    // "/a/b/" has an empty last component, so its parent "/a/b" is taken; the root "/" has no
    // relative part and stays whole.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return utf8_from_path(normal);
}

bool lanzar_con_qprocess(const Comando& comando) {
    QStringList argumentos;
    for (const std::string& argumento : comando.argumentos) argumentos << QString::fromStdString(argumento);
    // -2: the program could not be started; its exit status is not examined.
    return QProcess::execute(QString::fromStdString(comando.programa), argumentos) != -2;
}

}  // namespace

std::string literal_applescript(std::string_view texto) {
    std::string literal = "\"";
    for (const char c : texto) {
        // Works byte by byte: the bytes of a multi-byte UTF-8 character are all above 0x7F, so
        // none is mistaken for a quote or backslash.
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    literal += '"';
    return literal;
}

std::vector<Comando> comandos_revelar_macos(const std::string& ruta_absoluta) {
    return {
        {"osascript", {"-e", "tell application \"Finder\" to reveal POSIX file " + literal_applescript(ruta_absoluta)}},
        {"osascript", {"-e", "tell application \"Finder\" to activate"}},
    };
}

std::string ruta_normal_windows(std::string_view ruta) {
    std::string texto(ruta);
    for (char& c : texto)
        if (c == '/') c = '\\';

    // Drive ("C:") or UNC share ("\\server\share"), then the root separator.
    std::string unidad;
    std::size_t inicio = 0;
    if (texto.size() >= 2 && texto[1] == ':') {
        unidad = texto.substr(0, 2);
        inicio = 2;
    } else if (texto.size() > 2 && texto[0] == '\\' && texto[1] == '\\' && texto[2] != '\\') {
        // For "\\srv\share\dir" the separators are found at 5 and 11, so `unidad` becomes
        // "\\srv\share" and the parts start at 11.
        std::size_t fin_servidor = texto.find('\\', 2);
        std::size_t fin_recurso =
            fin_servidor == std::string::npos ? std::string::npos : texto.find('\\', fin_servidor + 1);
        if (fin_servidor != std::string::npos && fin_servidor + 1 < texto.size()) {
            unidad = texto.substr(0, fin_recurso);
            inicio = fin_recurso == std::string::npos ? texto.size() : fin_recurso;
        }
    }
    // "C:\a" is rooted but "C:a" is not; this decides below whether a surplus ".." is dropped or
    // kept.
    const bool con_raiz = inicio < texto.size() && texto[inicio] == '\\';

    std::vector<std::string> partes;
    std::size_t i = inicio;
    while (i < texto.size()) {
        while (i < texto.size() && texto[i] == '\\') ++i;
        std::size_t fin = i;
        while (fin < texto.size() && texto[fin] != '\\') ++fin;
        const std::string parte = texto.substr(i, fin - i);
        i = fin;
        if (parte.empty() || parte == ".") continue;
        if (parte == "..") {
            // A ".." cancels the part before it. With none left it vanishes under a root and stays
            // otherwise: "C:\..\b" gives "C:\b", while "a\..\..\b" gives "..\b".
            if (!partes.empty() && partes.back() != "..")
                partes.pop_back();
            else if (!con_raiz)
                partes.push_back(parte);
            continue;
        }
        partes.push_back(parte);
    }

    std::string normal = unidad + (con_raiz ? "\\" : "");
    for (std::size_t k = 0; k < partes.size(); ++k) {
        if (k > 0) normal += '\\';
        normal += partes[k];
    }
    // When everything cancels out, as in "a\..", the result is the current directory.
    return normal.empty() ? "." : normal;
}

Comando comando_revelar_windows(const std::string& ruta) {
    return {"explorer", {"/select,", ruta_normal_windows(ruta)}};
}

void revelar_en_explorador(const std::string& ruta, std::string_view sistema, const LanzadorPrograma& lanzar) {
    try {
        std::error_code ec;
        // Does not follow links, so a link whose target is gone still counts as an entry to
        // reveal.
        const fs::file_status estado = fs::symlink_status(path_from_utf8(ruta), ec);
        if (ec || estado.type() == fs::file_type::not_found) return;
        if (sistema == "Darwin") {
            const std::vector<Comando> comandos = comandos_revelar_macos(ruta_absoluta_normal(ruta));
            if (lanzar(comandos[0])) lanzar(comandos[1]);
        } else if (sistema == "Windows") {
            lanzar(comando_revelar_windows(ruta));
        }
    } catch (const std::exception&) {
        // A reveal that fails is not worth a message.
    }
}

void abrir_explorador(const std::string& ruta_archivo) {
    // QProcess::execute waits for each program to end, so the calling thread is blocked until
    // then.
    revelar_en_explorador(ruta_archivo, nombre_sistema(), lanzar_con_qprocess);
}

}  // namespace dalmiro
