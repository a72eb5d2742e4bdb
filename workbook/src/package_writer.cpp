// Writing sheets into an XLSX package with libxlsxwriter (see
// package_writer.hpp).
#include "package_writer.hpp"

#include "text/utf8.hpp"
#include "text/utf8_path.hpp"
#include "xlsx_parts.hpp"

#include <locale.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace dalmiro::workbook {
namespace fs = std::filesystem;

namespace {

// libxlsxwriter prints numbers and column widths with printf, which follows
// the locale: under a decimal-comma locale (es_CL, as Qt sets it) 1234.5
// would reach the file as "1234,5". The C numeric locale is set for this
// thread only while the file is written.
class CNumericLocale {
public:
#ifdef _WIN32
    CNumericLocale() {
        previous_mode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
        if (const char* current = std::setlocale(LC_NUMERIC, nullptr)) previous_ = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        _configthreadlocale(previous_mode_);
    }
#else
    CNumericLocale() : c_locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_locale_) previous_ = uselocale(c_locale_);
    }
    ~CNumericLocale() {
        if (!c_locale_) return;
        uselocale(previous_);
        freelocale(c_locale_);
    }
#endif
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
#ifdef _WIN32
    int previous_mode_ = 0;
    std::string previous_;
#else
    locale_t c_locale_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
#endif
};

uint8_t border_code(Border b) {
    switch (b) {
        case Border::thin: return LXW_BORDER_THIN;
        case Border::medium: return LXW_BORDER_MEDIUM;
        case Border::none: break;
    }
    return LXW_BORDER_NONE;
}

struct StyleHash {
    std::size_t operator()(const Style& s) const {
        std::size_t h = std::hash<std::string>{}(s.num_format);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(s.bold);
        mix(static_cast<std::size_t>(s.top) | static_cast<std::size_t>(s.right) << 2 |
            static_cast<std::size_t>(s.bottom) << 4 | static_cast<std::size_t>(s.left) << 6);
        mix(static_cast<std::size_t>(s.halign) | static_cast<std::size_t>(s.valign) << 3);
        mix(s.fill ? *s.fill + 1 : 0);
        return h;
    }
};

// One lxw_format per distinct style, each given its format index as it is
// made, in the order of the style list; the default style is no format at all.
class FormatCache {
public:
    FormatCache(lxw_workbook* book, const std::vector<Style>& styles) : book_(book) {
        for (const Style& s : styles) {
            if (s.is_default() || formats_.count(s)) continue;
            lxw_format* f = make(s);
            lxw_format_get_xf_index(f);
            formats_.emplace(s, f);
        }
    }

    // The format of a style of the list.
    lxw_format* get(const Style& s) const {
        if (s.is_default()) return nullptr;
        const auto it = formats_.find(s);
        if (it == formats_.end()) throw std::logic_error("a cell's style is missing from the list of styles");
        return it->second;
    }

private:
    lxw_format* make(const Style& s) {
        lxw_format* f = workbook_add_format(book_);
        if (!f) throw std::bad_alloc();
        if (s.bold) format_set_bold(f);
        if (s.top != Border::none) format_set_top(f, border_code(s.top));
        if (s.right != Border::none) format_set_right(f, border_code(s.right));
        if (s.bottom != Border::none) format_set_bottom(f, border_code(s.bottom));
        if (s.left != Border::none) format_set_left(f, border_code(s.left));
        switch (s.halign) {
            case HAlign::left: format_set_align(f, LXW_ALIGN_LEFT); break;
            case HAlign::center: format_set_align(f, LXW_ALIGN_CENTER); break;
            case HAlign::right: format_set_align(f, LXW_ALIGN_RIGHT); break;
            case HAlign::general: break;
        }
        switch (s.valign) {
            case VAlign::top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
            case VAlign::center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
            case VAlign::bottom: break;
        }
        if (!s.num_format.empty()) {
            int index = builtin_num_format(s.num_format);
            if (index >= 0)
                format_set_num_format_index(f, static_cast<uint8_t>(index));
            else
                format_set_num_format(f, s.num_format.c_str());
        }
        if (s.fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_fg_color(f, *s.fill);
            format_set_bg_color(f, *s.fill);
        }
        return f;
    }

    lxw_workbook* book_;
    std::unordered_map<Style, lxw_format*, StyleHash> formats_;
};

// Excel stores the column width with the cell padding included; libxlsxwriter
// takes the width without it and adds the padding (5 px at 7 px per
// character). The model holds the width as stored, so it is converted back.
double libxlsxwriter_width(double stored) {
    constexpr double digit = 7.0, padding = 5.0;
    if (stored <= 0) return 0;
    double pixels = std::round(stored * digit);
    if (pixels >= digit + padding) return (pixels - padding) / digit;
    return pixels / (digit + padding);
}

// libxlsxwriter visits every cell of a merged range when it writes it: a
// range over the whole sheet would keep the save busy for minutes. This many
// merged cells in all (twenty whole columns) take a fraction of a second.
constexpr double max_merged_cells = 20'000'000;

double merged_cells(const Range& r) {
    return (static_cast<double>(r.last_row) - r.first_row + 1) * (static_cast<double>(r.last_col) - r.first_col + 1);
}

std::string range_name(const Range& r) {
    return cell_name(r.first_row, r.first_col) + ":" + cell_name(r.last_row, r.last_col);
}

// Where libxlsxwriter makes the temporary files it builds each part in: on
// Linux the shared-memory file system, where making and removing a file is
// several times cheaper than in a folder on disk (a save makes a dozen);
// elsewhere, or without it, the system's temporary folder. Their writes are
// not checked by the library; what is taken from them is checked here.
char* temporary_folder() {
#ifdef __linux__
    static std::string folder = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "";
    return folder.empty() ? nullptr : folder.data();
#else
    return nullptr;
#endif
}

class Writer {
public:
    Writer(const std::vector<Style>& styles, const fs::path& target) : styles_(styles), target_(target) {}

    // The package of `sheets` into the file `output` (UTF-8).
    void write_package(const std::vector<const Sheet*>& sheets, std::size_t active, const std::string& output) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        options.tmpdir = temporary_folder();
        lxw_workbook* wb = workbook_new_opt(output.c_str(), &options);
        if (!wb) fail("no se pudo crear el libro");
        try {
            const FormatCache formats(wb, styles_);
            for (std::size_t i = 0; i < sheets.size(); ++i) {
                lxw_worksheet* ws = nullptr;
                write_sheet(wb, formats, *sheets[i], i == active, ws);
            }
        } catch (...) {
            workbook_close(wb);  // frees it; the temporary file is discarded by the caller
            throw;
        }
        lxw_error err = workbook_close(wb);
        if (err != LXW_NO_ERROR) fail(lxw_strerror(err));
    }

    // The part of `sheet` alone, as write_package writes it but for its
    // strings, which go inline into the part. libxlsxwriter's own packager
    // makes each part this way (lxw_worksheet_assemble_xml_file); calling it
    // directly spares the whole package of files around one sheet, which
    // costs several times what the sheet does.
    std::string write_sheet_part(const Sheet& sheet, bool selected) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // strings inline, rows kept in a temporary file
        options.tmpdir = temporary_folder();
        // Never closed, only freed: nothing is written under this name.
        std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> wb(workbook_new_opt("-", &options), lxw_workbook_free);
        if (!wb) fail("no se pudo crear el libro");
        lxw_worksheet* ws = nullptr;
        RowFile rows(ws);
        const FormatCache formats(wb.get(), styles_);
        write_sheet(wb.get(), formats, sheet, selected, ws);
        if (ws->optimize_row) lxw_worksheet_write_single_row(ws);
        if (fflush(ws->optimize_tmpfile) != 0 || ferror(ws->optimize_tmpfile))
            fail("no se pudo escribir la hoja " + sheet.name + " en un archivo temporal");
        PartFile part;
        if (!part.file()) fail("no se pudo crear un archivo temporal para la hoja " + sheet.name);
        ws->file = part.file();
        lxw_worksheet_assemble_xml_file(ws);
        rows.assembled();
        std::string xml = part.bytes();
        if (xml.empty()) fail("no se pudo escribir la hoja " + sheet.name + " en un archivo temporal");
        return xml;
    }

private:
    // In constant-memory mode a worksheet writes its rows into a temporary
    // file of its own, which the assembly of its part closes, unless the
    // sheet holds no cell; closed here otherwise, so that no file is left
    // open however the writing ends.
    class RowFile {
    public:
        explicit RowFile(lxw_worksheet*& ws) : ws_(ws) {}
        ~RowFile() {
            if (ws_ && ws_->optimize_tmpfile && (!assembled_ || ws_->dim_rowmin == LXW_ROW_MAX))
                fclose(ws_->optimize_tmpfile);
        }
        RowFile(const RowFile&) = delete;
        RowFile& operator=(const RowFile&) = delete;
        void assembled() { assembled_ = true; }

    private:
        lxw_worksheet*& ws_;
        bool assembled_ = false;
    };

    // Where a part is assembled: memory where the C library can give a
    // stream on it, else a temporary file as libxlsxwriter makes them.
    class PartFile {
    public:
#ifdef _WIN32
        PartFile() : file_(lxw_tmpfile(nullptr)) {}
#else
        PartFile() : file_(open_memstream(&buffer_, &size_)) {}
#endif
        ~PartFile() {
            if (file_) fclose(file_);
            std::free(buffer_);
        }
        PartFile(const PartFile&) = delete;
        PartFile& operator=(const PartFile&) = delete;

        FILE* file() const { return file_; }

        // What was written, or nothing when a write failed.
        std::string bytes() {
            if (fflush(file_) != 0 || ferror(file_)) return {};
#ifdef _WIN32
            std::string bytes;
            rewind(file_);
            char piece[1 << 16];
            for (std::size_t n; (n = fread(piece, 1, sizeof piece, file_)) > 0;) bytes.append(piece, n);
            if (ferror(file_)) return {};
            return bytes;
#else
            return std::string(buffer_, size_);
#endif
        }

    private:
        char* buffer_ = nullptr;
        std::size_t size_ = 0;
        FILE* file_;
    };

    [[noreturn]] void fail(const std::string& reason) const { throw save_error(target_, reason); }

    // What stops the save: `fault`, in the workbook being saved.
    [[noreturn]] void refuse(WorkbookFault fault) const {
        fault.file = text::utf8_from_path(target_.filename());
        throw WorkbookError(std::move(fault));
    }

    void check(lxw_error err, const Sheet& sheet, int row, int col) const {
        if (err == LXW_NO_ERROR) return;
        refuse({.kind = err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ? WorkbookErrorKind::bad_text
                                                                    : WorkbookErrorKind::save_failed,
                .sheet = sheet.name,
                .where = "celda " + cell_name(row, col),
                .reason = lxw_strerror(err)});
    }

    static TextFault fault_of(const std::string& text) {
        return text::is_valid_utf8(text) ? TextFault::control_character : TextFault::not_utf8;
    }

    // Adds `sheet` to `wb` as `ws` and writes it there.
    void write_sheet(lxw_workbook* wb, const FormatCache& formats, const Sheet& sheet, bool active,
                     lxw_worksheet*& ws) {
        if (!text::is_valid_utf8(sheet.name) || text::has_control_outside_xml(sheet.name))
            refuse({.kind = WorkbookErrorKind::bad_sheet_name,
                    .sheet = sheet.name,
                    .reason = "no es texto válido",
                    .text_fault = fault_of(sheet.name)});
        // Checked first: workbook_add_worksheet prints a warning of its own.
        if (const lxw_error name_error = workbook_validate_sheet_name(wb, sheet.name.c_str());
            name_error != LXW_NO_ERROR)
            refuse({.kind = name_error == LXW_ERROR_SHEETNAME_ALREADY_USED ? WorkbookErrorKind::name_taken
                                                                           : WorkbookErrorKind::bad_sheet_name,
                    .sheet = sheet.name,
                    .reason = "no es válido en un libro XLSX o ya está en uso"});
        ws = workbook_add_worksheet(wb, sheet.name.c_str());
        if (!ws) fail("no se pudo crear la hoja " + sheet.name);  // no memory, or no temporary file for its rows
        // Merged ranges first, without value or format: the cells of the model
        // written below then fill them exactly as the model holds them.
        for (const Range& r : sheet.merges) {
            merged_total_ += merged_cells(r);
            if (merged_total_ > max_merged_cells)
                refuse({.kind = WorkbookErrorKind::too_large,
                        .sheet = sheet.name,
                        .where = "rango " + range_name(r),
                        .reason = "demasiadas celdas combinadas"});
            lxw_error err = worksheet_merge_range(
                ws, static_cast<lxw_row_t>(r.first_row), static_cast<lxw_col_t>(r.first_col),
                static_cast<lxw_row_t>(r.last_row), static_cast<lxw_col_t>(r.last_col), "", nullptr);
            check(err, sheet, r.first_row, r.first_col);
        }
        for (int row = 0; row < sheet.row_count(); ++row) {
            const auto& cells = sheet.rows()[static_cast<std::size_t>(row)];
            for (int col = 0; col < static_cast<int>(cells.size()); ++col)
                write_cell(ws, formats, sheet, row, col, cells[static_cast<std::size_t>(col)]);
        }
        for (const auto& [col, width] : sheet.col_widths) {
            lxw_error err = worksheet_set_column(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                                 libxlsxwriter_width(width), nullptr);
            if (err != LXW_NO_ERROR)
                refuse({.kind = WorkbookErrorKind::bad_value,
                        .sheet = sheet.name,
                        .where = "ancho de la columna " + column_name(col),
                        .reason = lxw_strerror(err)});
        }
        if (sheet.freeze)
            worksheet_freeze_panes(ws, static_cast<lxw_row_t>(sheet.freeze->row),
                                   static_cast<lxw_col_t>(sheet.freeze->col));
        if (active) worksheet_activate(ws);
    }

    void write_cell(lxw_worksheet* ws, const FormatCache& formats, const Sheet& sheet, int row, int col,
                    const Cell& cell) {
        if (!cell.present()) return;
        auto r = static_cast<lxw_row_t>(row);
        auto c = static_cast<lxw_col_t>(col);
        if (!text::is_valid_utf8(cell.text) ||
            (cell.kind == Cell::Kind::formula && text::has_control_outside_xml(cell.text)))
            refuse({.kind = WorkbookErrorKind::bad_text,
                    .sheet = sheet.name,
                    .where = "celda " + cell_name(row, col),
                    .reason = "texto no válido",
                    .text_fault = fault_of(cell.text)});
        if (!text::is_valid_utf8(cell.style.num_format) || text::has_control_outside_xml(cell.style.num_format))
            refuse({.kind = WorkbookErrorKind::bad_text,
                    .sheet = sheet.name,
                    .where = "celda " + cell_name(row, col),
                    .reason = "formato de número no válido",
                    .text_fault = fault_of(cell.style.num_format)});
        lxw_format* format = formats.get(cell.style);
        lxw_error err = LXW_NO_ERROR;
        switch (cell.kind) {
            case Cell::Kind::empty: err = worksheet_write_blank(ws, r, c, format); break;
            case Cell::Kind::number:
                if (!std::isfinite(cell.number))
                    refuse({.kind = WorkbookErrorKind::bad_value,
                            .sheet = sheet.name,
                            .where = "celda " + cell_name(row, col),
                            .reason = "número no finito"});
                // Written with 16 significant digits ("%.16G"): whole numbers up
                // to 15 digits and short decimals come back exactly.
                err = worksheet_write_number(ws, r, c, cell.number, format);
                break;
            case Cell::Kind::text: {
                // Always a string cell, even when the text begins with "=".
                std::string text = escape_for_xlsx(cell.text);
                err = text.empty() ? worksheet_write_blank(ws, r, c, format)
                                   : worksheet_write_string(ws, r, c, text.c_str(), format);
                break;
            }
            case Cell::Kind::formula:
                if (cell.has_cached)
                    err = worksheet_write_formula_num(ws, r, c, cell.text.c_str(), format, cell.number);
                // An empty string result: the file then carries no computed
                // value, and spreadsheet programs compute it on opening.
                else
                    err = worksheet_write_formula_str(ws, r, c, cell.text.c_str(), format, "");
                break;
        }
        check(err, sheet, row, col);
    }

    const std::vector<Style>& styles_;
    const fs::path& target_;
    double merged_total_ = 0;
};

// Where libxlsxwriter writes the package. The library opens that file itself
// and prints its failures to standard error ("[ERROR] workbook_close(): ..."),
// a full disk being the usual one. So it writes where a full disk cannot stop
// it: into memory on Linux (a memfd, reached through /proc), elsewhere into
// a file of the system's temporary folder. Our own code then copies the
// bytes into the workbook's temporary file and words any failure itself.
class LibraryOutput {
public:
    explicit LibraryOutput(const fs::path& target) : target_(target) {
#ifdef __linux__
        memfd_ = memfd_create("dalmiro-xlsx", MFD_CLOEXEC);
        if (memfd_ >= 0) {
            path_ = "/proc/self/fd/" + std::to_string(memfd_);
            if (::access(path_.c_str(), F_OK) == 0) return;
            ::close(memfd_);
            memfd_ = -1;
        }
#endif
        std::error_code ec;
        const fs::path folder = fs::temp_directory_path(ec);
        if (ec) throw save_error(target_, "no se encontró la carpeta temporal del sistema", ec);
        path_ = folder / ("dalmiro-" + std::to_string(std::random_device{}()) + "-" +
                          std::to_string(std::random_device{}()) + ".xlsx");
    }

    ~LibraryOutput() {
#ifdef __linux__
        if (memfd_ >= 0) {
            ::close(memfd_);
            return;
        }
#endif
        std::error_code ignored;
        fs::remove(path_, ignored);
    }

    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    std::string name() const { return text::utf8_from_path(path_); }

    std::string bytes() const {
        std::ifstream in(path_, std::ios::binary);
        if (!in) fail("no se pudo leer el libro escrito por libxlsxwriter");
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) fail("no se pudo leer el libro escrito por libxlsxwriter");
        return bytes;
    }

private:
    [[noreturn]] void fail(const std::string& reason) const { throw save_error(target_, reason); }

    fs::path target_;
    fs::path path_;
#ifdef __linux__
    int memfd_ = -1;
#endif
};

// libxlsxwriter stamps the document's dates with gmtime(), whose result
// lives in one buffer for the whole process, and names its temporary files
// with a random generator of its own: workbooks of several folders are
// written one at a time.
std::mutex& library_writes() {
    static std::mutex writes;
    return writes;
}

}  // namespace

std::string write_package(const std::vector<const Sheet*>& sheets, std::size_t active, const std::vector<Style>& styles,
                          const fs::path& target) {
    const LibraryOutput output(target);
    {
        const std::lock_guard lock(library_writes());
        const CNumericLocale c_numbers;
        Writer(styles, target).write_package(sheets, active, output.name());
    }
    return output.bytes();
}

std::string write_sheet_part(const Sheet& sheet, bool selected, const std::vector<Style>& styles,
                             const fs::path& target) {
    const std::lock_guard lock(library_writes());
    const CNumericLocale c_numbers;
    return Writer(styles, target).write_sheet_part(sheet, selected);
}

void add_styles_of(const Sheet& sheet, std::vector<Style>& styles) {
    for (const auto& cells : sheet.rows())
        for (const Cell& cell : cells)
            if (!cell.style.is_default() && std::find(styles.begin(), styles.end(), cell.style) == styles.end())
                styles.push_back(cell.style);
}

}  // namespace dalmiro::workbook
