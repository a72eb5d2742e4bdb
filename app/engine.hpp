#pragma once
// The processing run, free of any widget: lists the PDFs of a folder, reads
// each one, writes the workbook and reports what happens to a listener.

#include <filesystem>
#include <string>
#include <vector>

namespace dalmiro {

// What the run reports. The window posts each event to its UI thread (the
// reveal 500 ms later); the command line prints them.
class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void on_progress(const std::string& archivo, double valor) = 0;  // before PDF i is written: (i+1)/total
    virtual void on_line(const std::string& texto) = 0;  // a line for the log (the command line prints it)
    virtual void on_warning(const std::string& titulo, const std::string& texto) = 0;      // "Aviso"
    virtual void on_information(const std::string& titulo, const std::string& texto) = 0;  // "Éxito"
    virtual void on_error(const std::string& titulo, const std::string& texto) = 0;        // "Error"
    virtual void on_reveal(const std::string& ruta) = 0;  // shown 500 ms after posting
    virtual void on_reset() = 0;                          // always last
};

// First free path among folder/Kestrova.xlsx, folder/Kestrova_v1.xlsx, ...
std::string obtener_nombre_archivo_unico(const std::string& carpeta, const std::string& nombre_base);

// Names directly inside `carpeta` ending in ".pdf" in any case, in directory order.
std::vector<std::string> listar_pdfs(const std::string& carpeta);

struct RunOptions {
    unsigned threads = 0;  // PDF readers; 0 for one per core
};

// The body of a run. Never throws: every failure becomes one on_error.
void ejecutar_logica(const std::string& carpeta, RunListener& listener, const RunOptions& options = {});

}  // namespace dalmiro
