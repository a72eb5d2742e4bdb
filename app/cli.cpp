// dalmiro-cli: the processing run and the PDF reader without a window.
//   dalmiro-cli run FOLDER     writes the workbook into FOLDER
//   dalmiro-cli inspect PDF    prints what is read from one PDF as JSON
//   dalmiro-cli tables PDF     prints every ruled table of every page as JSON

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
#include "f29/declaracion.hpp"
#include "f29/section_reader.hpp"
#include "f29/table_finder.hpp"

namespace {

constexpr int kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitNoPdf = 3;

int usage() {
    std::cerr << "Uso: dalmiro-cli run CARPETA\n"
                 "     dalmiro-cli inspect ARCHIVO.pdf\n"
                 "     dalmiro-cli tables ARCHIVO.pdf\n";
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
    void on_line(const std::string& texto) override {
        clear_bar();
        std::cout << texto << '\n' << std::flush;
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

// What one reading gives, identity and tables each with its own failure: the
// tables are read even when the identity fails, and are null (not empty)
// when the file cannot be read at all.
int inspect(const std::string& pdf) {
    const dalmiro::Declaracion d = dalmiro::leer_declaracion(pdf);
    nlohmann::ordered_json out;
    out["folio"] = d.identidad ? nlohmann::ordered_json(d.identidad->folio) : nullptr;
    out["rut"] = d.identidad ? nlohmann::ordered_json(d.identidad->rut) : nullptr;
    out["periodo"] = d.identidad ? nlohmann::ordered_json(d.identidad->periodo) : nullptr;
    if (!d.identidad) out["error"] = d.identity_error;
    out["right"] = d.sections ? rows_json(d.sections->right) : nullptr;
    out["left"] = d.sections ? rows_json(d.sections->left) : nullptr;
    if (!d.sections) out["tables_error"] = d.tables_error;
    // Texts from a PDF may hold bytes that are not UTF-8: replace, never abort.
    std::cout << out.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return d.identidad && d.sections ? kExitOk : kExitFailure;
}

// Every ruled table of every page, found on the whole page: one array per
// page, per table and per row; an entry is null for no cell, else the cell's
// text. Throws PdfError when the PDF cannot be read.
nlohmann::ordered_json tables_json(const std::string& pdf) {
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (const std::vector<dalmiro::tables::Table>& page : dalmiro::extract_page_tables(pdf)) {
        nlohmann::ordered_json page_json = nlohmann::ordered_json::array();
        for (const dalmiro::tables::Table& table : page) {
            nlohmann::ordered_json table_json = nlohmann::ordered_json::array();
            for (const dalmiro::tables::Row& row : table) {
                nlohmann::ordered_json row_json = nlohmann::ordered_json::array();
                for (const dalmiro::tables::Entry& entry : row)
                    row_json.push_back(entry ? nlohmann::ordered_json(*entry) : nlohmann::ordered_json(nullptr));
                table_json.push_back(std::move(row_json));
            }
            page_json.push_back(std::move(table_json));
        }
        pages.push_back(std::move(page_json));
    }
    return pages;
}

int tables(const std::string& pdf) {
    nlohmann::ordered_json pages;
    try {
        pages = tables_json(pdf);
    } catch (const std::exception& e) {
        std::cerr << dalmiro::fallo_en(pdf, e.what()) << '\n';
        return kExitFailure;
    }
    std::cout << pages.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return kExitOk;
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
    if (command == "tables") return tables(argv[2]);
    return usage();
}
