#include "engine.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/folder_rules.hpp"
#include "app/read_ahead.hpp"
#include "f29/declaracion.hpp"
#include "report/detalle_excel.hpp"
#include "report/period_sheet.hpp"
#include "text/utf8_path.hpp"
#include "workbook/atomic_file.hpp"

namespace fs = std::filesystem;

namespace dalmiro {
namespace {

bool ends_with_pdf(std::string name) {
    if (name.size() < 4) return false;
    std::transform(name.end() - 4, name.end(), name.end() - 4,
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return name.ends_with(".pdf");
}

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The workbook of one run and the declaration behind each of its sheets:
// refuses a second taxpayer and a period that already has a sheet, naming
// the files involved, before anything of the declaration is written.
constexpr const char* kNombreBase = "Kestrova";

// The first period sheet creates the workbook, only where no entry exists.
// Another run on the same folder may have taken the chosen name since it was
// chosen: the workbook then goes to the next free name. Returns the path used.
std::string crear_libro(const wb::Sheet& hoja, const std::string& carpeta, std::string excel_path) {
    constexpr int kIntentos = 100;
    for (int intento = 0; intento < kIntentos; ++intento) {
        if (create_with_period_sheet(hoja, excel_path)) return excel_path;
        excel_path = obtener_nombre_archivo_unico(carpeta, kNombreBase);
    }
    throw wb::WorkbookError(wb::save_failure(excel_path, "otro proceso ocupó el nombre en cada intento"));
}

class LibroDeLaCorrida {
public:
    LibroDeLaCorrida(std::string carpeta, std::string excel_path)
        : carpeta_(std::move(carpeta)), excel_path_(std::move(excel_path)) {}

    void agregar(const std::string& archivo, const Declaracion& declaracion) {
        RowList filas = filas_de(declaracion);
        const Identidad& id = declaracion.identidad_o_error();
        const Declarada nueva{archivo, id.folio, id.rut, id.periodo};
        rechazar_otro_contribuyente(nueva);
        rechazar_periodo_tomado(nueva);
        const wb::Sheet hoja = period_sheet(filas, id.periodo);
        // The first sheet creates the workbook, under the next free name when
        // another run took the chosen one meanwhile.
        if (escritas_.empty())
            excel_path_ = crear_libro(hoja, carpeta_, excel_path_);
        else
            add_period_sheet(hoja, excel_path_);
        // What the Detalle sheet takes from each period sheet, kept as the
        // sheets are written: the summary needs no reading back.
        registros_.push_back(leer_hoja_periodo(hoja));
        hojas_.emplace(sheet_name_key(nueva.periodo), escritas_.size());
        escritas_.push_back(nueva);
    }

    void escribir_resumen() const { escribir_detalle(registros_, excel_path_); }
    const std::string& excel_path() const { return excel_path_; }

private:
    void rechazar_otro_contribuyente(const Declarada& nueva) const {
        if (escritas_.empty()) return;
        const std::string& anterior = escritas_.front().rut;
        if (rut_comparable(nueva.rut) != rut_comparable(anterior))
            throw std::runtime_error(mensaje_otro_rut(nueva, anterior));
    }
    void rechazar_periodo_tomado(const Declarada& nueva) const {
        const auto tomada = hojas_.find(sheet_name_key(nueva.periodo));
        if (tomada != hojas_.end())
            throw std::runtime_error(
                mensaje_periodo_tomado(utf8_file_name(excel_path_), escritas_[tomada->second], nueva));
    }

    const std::string carpeta_;
    std::string excel_path_;
    std::vector<RegistroPeriodo> registros_;
    std::vector<Declarada> escritas_;
    std::unordered_map<std::string, std::size_t> hojas_;  // sheet name key -> position in escritas_
};

// Every declaration in listing order, each sheet on disk before the next PDF
// is taken.
void escribir_en_orden(const std::vector<std::string>& pdfs, ReadAhead& lecturas, LibroDeLaCorrida& libro,
                       RunListener& listener) {
    const double total = static_cast<double>(pdfs.size());
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        listener.on_progress(pdfs[i], static_cast<double>(i + 1) / total);
        libro.agregar(pdfs[i], lecturas.take(i));
    }
}

// Only the latest amendment of each period: which declaration replaces which
// is known once every PDF is read, so the readings are all kept until then.
void escribir_ultimas_rectificatorias(const std::vector<std::string>& pdfs, ReadAhead& lecturas,
                                      LibroDeLaCorrida& libro, RunListener& listener) {
    std::vector<Declaracion> todas;
    std::vector<std::optional<Declarada>> declaradas;
    todas.reserve(pdfs.size());
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        todas.push_back(lecturas.take(i));
        const std::optional<Identidad>& id = todas.back().identidad;
        declaradas.push_back(id ? std::optional<Declarada>({pdfs[i], id->folio, id->rut, id->periodo}) : std::nullopt);
    }
    const auto reemplazos = reemplazos_por_rectificatoria(declaradas);
    const double total = static_cast<double>(pdfs.size());
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        listener.on_progress(pdfs[i], static_cast<double>(i + 1) / total);
        if (reemplazos[i])
            listener.on_line(linea_reemplazada(*declaradas[i], *declaradas[*reemplazos[i]]));
        else
            libro.agregar(pdfs[i], todas[i]);
    }
}

}  // namespace

RowList filas_de(const Declaracion& d) {
    const Identidad& id = d.identidad_o_error();
    const Sections& halves = d.sections_o_error();
    RowList rows{CodeRow::identity("Folio", id.folio), CodeRow::identity("RUT", id.rut),
                 CodeRow::identity("Periodo", id.periodo)};
    rows.reserve(rows.size() + halves.right.size() + halves.left.size());
    rows.insert(rows.end(), halves.right.begin(), halves.right.end());
    rows.insert(rows.end(), halves.left.begin(), halves.left.end());
    return rows;
}

void preparar_proceso() {
#if defined(__GLIBC__)
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);  // what glibc reads when TZ is unset
    tzset();
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

std::string obtener_nombre_archivo_unico(const std::string& carpeta, const std::string& nombre_base) {
    fs::path candidate = path_from_utf8(carpeta) / (nombre_base + ".xlsx");
    for (unsigned long long n = 1; entry_exists(candidate); ++n)
        candidate = path_from_utf8(carpeta) / (nombre_base + "_v" + std::to_string(n) + ".xlsx");
    return utf8_from_path(candidate);
}

std::vector<std::string> listar_pdfs(const std::string& carpeta) {
    std::vector<std::string> names;
    std::error_code ec;
    // Directory order, no sorting; subfolders named *.pdf count too.
    for (fs::directory_iterator it(path_from_utf8(carpeta), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = utf8_from_path(it->path().filename());
        if (ends_with_pdf(name)) names.push_back(std::move(name));
    }
    if (ec) throw std::runtime_error("No se puede leer la carpeta " + carpeta + ": " + ec.message());
    return names;
}

void ejecutar_logica(const std::string& carpeta, RunListener& listener, const RunOptions& options) {
    try {
        std::string excel_path = obtener_nombre_archivo_unico(carpeta, kNombreBase);
        const std::vector<std::string> pdfs = listar_pdfs(carpeta);
        if (pdfs.empty()) {
            listener.on_warning("Aviso", "No hay archivos PDF en la carpeta.");
            listener.on_reset();
            return;
        }
        std::vector<std::string> paths;
        paths.reserve(pdfs.size());
        for (const std::string& name : pdfs)
            paths.push_back(utf8_from_path(path_from_utf8(carpeta) / path_from_utf8(name)));
        // The PDFs are read ahead on every core; their sheets are written
        // strictly in listing order, each on disk before the next one.
        const unsigned threads = reader_threads(options.threads);
        ReadAhead lecturas(std::move(paths), threads, 2 * std::size_t{threads});
        LibroDeLaCorrida libro(carpeta, excel_path);
        if (options.latest_amendment)
            escribir_ultimas_rectificatorias(pdfs, lecturas, libro, listener);
        else
            escribir_en_orden(pdfs, lecturas, libro, listener);
        libro.escribir_resumen();
        excel_path = libro.excel_path();
        listener.on_line(std::string(kLineaCalculos));
        listener.on_information("Éxito", "Archivo generado: " + utf8_file_name(excel_path));
        listener.on_reveal(excel_path);
    } catch (const std::exception& e) {
        listener.on_error("Error", std::string("Fallo en proceso: ") + e.what());
    } catch (...) {
        listener.on_error("Error", "Fallo en proceso: error desconocido");
    }
    listener.on_reset();
}

}  // namespace dalmiro
