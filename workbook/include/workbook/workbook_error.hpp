#pragma once
// What goes wrong in the workbook layer: a kind and the fields that say
// where, carried from where it happens to where it is shown. The text (what())
// is made from them by workbook_error_text alone; nothing reads a kind back
// from a text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dalmiro::workbook {

enum class WorkbookErrorKind : std::uint8_t {
    bad_sheet_name,  // `sheet` cannot name a sheet: `reason` says which rule it breaks
    name_taken,  // the workbook has a sheet named `sheet` already
    bad_text,  // a text the file cannot carry (`text_fault`), in the cell or the field `where`
    bad_value,  // a number or a column width the file cannot carry, at `where`
    too_large,  // more than the writer takes: `reason` says what, `where` the range
    out_of_range,  // a cell outside every sheet (a negative row or column)
    unusable_sheet,  // `sheet` is not what the caller needs: `reason` says why
    cannot_open,  // `file` cannot be opened: `reason` in the library's words
    not_a_workbook,  // `file` is no XLSX workbook that can be read: `reason` says what is wrong
    save_failed,  // `file` could not be saved: `reason`, and `system_error` when the system refused
};

enum class TextFault : std::uint8_t {
    control_character,  // a control character XML cannot carry
    not_utf8,  // malformed UTF-8
};

struct WorkbookFault {
    WorkbookErrorKind kind = WorkbookErrorKind::save_failed;
    // The workbook's file name: the one read, or, for every other kind, the
    // one whose save the failure stopped (empty when no save was under way).
    std::string file;
    std::string sheet;  // the sheet at fault, or where the fault is
    // In the sheet: the cell ("celda B3"), the column ("ancho de la columna
    // B"), the range ("rango A1:B2"), or the field a text comes from ("la
    // glosa del código 20").
    std::string where;
    std::string reason;  // why, in words: the rule broken, or what the library or the file says
    std::optional<TextFault> text_fault;
    std::error_code system_error;  // what the operating system answered, when it refused
};

// The text shown for a fault (Spanish).
std::string workbook_error_text(const WorkbookFault& fault);

struct WorkbookError : std::runtime_error, WorkbookFault {
    explicit WorkbookError(WorkbookFault fault)
        : std::runtime_error(workbook_error_text(fault)), WorkbookFault(std::move(fault)) {}
};

// The save of `target` failed: `reason`, with what the system answered when
// it refused.
WorkbookError save_error(const std::filesystem::path& target, std::string reason, std::error_code system_error = {});

}  // namespace dalmiro::workbook
