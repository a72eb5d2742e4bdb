#include "engine.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "app/read_ahead.hpp"
#include "f29/declaracion.hpp"
#include "report/detalle_excel.hpp"
#include "report/period_sheet.hpp"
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

// The period sheet's rows: the identity rows, then the right halves' rows,
// then the left halves'. The identity's failure counts before the tables'.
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

}  // namespace

std::string obtener_nombre_archivo_unico(const std::string& carpeta, const std::string& nombre_base) {
    fs::path candidate = fs::path(carpeta) / (nombre_base + ".xlsx");
    for (unsigned long long n = 1; entry_exists(candidate); ++n)
        candidate = fs::path(carpeta) / (nombre_base + "_v" + std::to_string(n) + ".xlsx");
    return candidate.string();
}

namespace {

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

}  // namespace

std::vector<std::string> listar_pdfs(const std::string& carpeta) {
    std::vector<std::string> names;
    std::error_code ec;
    // Directory order, no sorting; subfolders named *.pdf count too.
    for (fs::directory_iterator it(carpeta, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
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
        for (const std::string& name : pdfs) paths.push_back((fs::path(carpeta) / name).string());
        // The PDFs are read ahead on every core; their sheets are written
        // strictly in listing order, each on disk before the next one.
        const unsigned threads = reader_threads(options.threads);
        ReadAhead lecturas(std::move(paths), threads, 2 * std::size_t{threads});
        const double total = static_cast<double>(pdfs.size());
        // What the Detalle sheet takes from each period sheet, kept as the
        // sheets are written: the summary needs no reading back.
        std::vector<RegistroPeriodo> registros;
        bool libro_creado = false;
        for (std::size_t i = 0; i < pdfs.size(); ++i) {
            listener.on_progress(pdfs[i], static_cast<double>(i + 1) / total);
            const Declaracion declaracion = lecturas.take(i);
            const wb::Sheet hoja = period_sheet(filas_de(declaracion), declaracion.identidad_o_error().periodo);
            if (!libro_creado) excel_path = crear_libro(hoja, carpeta, excel_path);
            else add_period_sheet(hoja, excel_path);
            libro_creado = true;
            registros.push_back(leer_hoja_periodo(hoja));
        }
        escribir_detalle(registros, excel_path);
        listener.on_line(std::string(kLineaCalculos));
        listener.on_information("Éxito", "Archivo generado: " + fs::path(excel_path).filename().string());
        listener.on_reveal(excel_path);
    } catch (const std::exception& e) {
        listener.on_error("Error", std::string("Fallo en proceso: ") + e.what());
    } catch (...) {
        listener.on_error("Error", "Fallo en proceso: error desconocido");
    }
    listener.on_reset();
}

}  // namespace dalmiro
