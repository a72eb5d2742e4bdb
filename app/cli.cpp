// dalmiro-cli: the processing run and the PDF reader without a window.
//   dalmiro-cli run FOLDER     writes the workbook into FOLDER
//   dalmiro-cli inspect PDF    prints what is read from one PDF as JSON

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "app/engine.hpp"
#include "f29/convierte_pdf.hpp"
#include "f29/section_reader.hpp"

namespace {

constexpr int kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitNoPdf = 3;

int usage() {
    std::cerr << "Uso: dalmiro-cli run CARPETA\n"
                 "     dalmiro-cli inspect ARCHIVO.pdf\n";
    return kExitUsage;
}

// Prints the run's events; remembers how it ended for the exit status.
class PrintingListener final : public dalmiro::RunListener {
public:
    int exit_status = kExitOk;

    void on_progress(const std::string& archivo, double valor) override {
        std::cout << "Procesando: " << archivo << '\n' << std::flush;
        if (progress_bar_) draw_bar(valor);
    }
    void on_warning(const std::string&, const std::string& texto) override {
        clear_bar();
        std::cerr << texto << '\n';
        exit_status = kExitNoPdf;
    }
    void on_information(const std::string&, const std::string& texto) override {
        clear_bar();
        std::cout << texto << '\n' << std::flush;
    }
    void on_error(const std::string&, const std::string& texto) override {
        clear_bar();
        std::cout << std::flush;
        std::cerr << texto << '\n';
        exit_status = kExitFailure;
    }
    void on_reveal(const std::string&) override {}  // nothing to reveal in a terminal
    void on_reset() override { clear_bar(); }

private:
    const bool progress_bar_ = isatty(fileno(stderr)) != 0;
    bool bar_drawn_ = false;

    void draw_bar(double valor) {
        constexpr int width = 30;
        const int filled = static_cast<int>(valor * width + 0.5);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(valor * 100 + 0.5));
        std::fflush(stderr);
        bar_drawn_ = true;
    }
    void clear_bar() {
        if (!bar_drawn_) return;
        std::fprintf(stderr, "\r%*s\r", 40, "");
        std::fflush(stderr);
        bar_drawn_ = false;
    }
};

nlohmann::ordered_json rows_json(const dalmiro::RowList& rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const dalmiro::CodeRow& row : rows) {
        nlohmann::ordered_json item;
        item["Código"] = row.codigo;
        item["Valor"] = row.valor;
        item["Glosa"] = row.glosa ? nlohmann::ordered_json(*row.glosa) : nlohmann::ordered_json(nullptr);
        out.push_back(std::move(item));
    }
    return out;
}

int inspect(const std::string& pdf) {
    nlohmann::ordered_json out;
    int status = kExitOk;
    try {
        const dalmiro::Identidad id = dalmiro::extraer_datos_especificos(pdf);
        out["folio"] = id.folio;
        out["rut"] = id.rut;
        out["periodo"] = id.periodo;
    } catch (const std::exception& e) {
        out["folio"] = nullptr;
        out["rut"] = nullptr;
        out["periodo"] = nullptr;
        out["error"] = e.what();
        status = kExitFailure;
    }
    out["right"] = nlohmann::ordered_json::array();
    out["left"] = nlohmann::ordered_json::array();
    if (status == kExitOk) {
        try {
            const dalmiro::Sections halves = dalmiro::extract_both_sections(pdf);
            out["right"] = rows_json(halves.right);
            out["left"] = rows_json(halves.left);
        } catch (const std::exception& e) {
            out["error"] = e.what();
            status = kExitFailure;
        }
    }
    // Texts from a PDF may hold bytes that are not UTF-8: replace, never abort.
    std::cout << out.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return status;
}

int run(const std::string& folder) {
    PrintingListener listener;
    dalmiro::ejecutar_logica(folder, listener);
    return listener.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    const std::string_view command = argv[1];
    if (command == "run") return run(argv[2]);
    if (command == "inspect") return inspect(argv[2]);
    return usage();
}
