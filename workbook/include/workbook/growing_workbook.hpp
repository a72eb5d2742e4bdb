#pragma once
// A workbook written one sheet at a time, each new sheet on disk with one
// atomic save (a temporary file in the folder, flushed, then renamed), as a
// run writes its period sheets. The workbook is held in memory as the file's
// bytes: libxlsxwriter writes each sheet's part once, when it is added (and
// the styles part, when a sheet brings styles the file lacks), and a save
// copies the other parts as they are stored, so its cost follows the new
// sheet and the size of the file, not the work of writing every sheet again.
// The file reads back (load) as a whole save of the same sheets would.

#include "workbook/model.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro::workbook {

class GrowingWorkbook {
public:
    // Creates the workbook `path` holding `first` alone, as save_as_new does:
    // only where no entry exists there; nothing, with nothing written, when
    // one does. `later_styles`: styles the sheets added later are expected to
    // use; their formats are then in the file from the start, and adding such
    // a sheet rewrites no styles part. Throws WorkbookError.
    static std::optional<GrowingWorkbook> create(const std::filesystem::path& path, const Sheet& first,
                                                 const std::vector<Style>& later_styles = {});

    enum class Activation {
        keep,  // the sheet that was active stays so
        make_active,  // the workbook then opens on the new sheet
    };

    // Puts `sheet` at `index` among the sheets (last when `index` is past
    // them) and replaces the file. Throws WorkbookError: a name a sheet has
    // already, a sheet the file format cannot hold, a failed save; the file
    // and this object then stay as they were.
    void insert(std::size_t index, const Sheet& sheet, Activation activation = Activation::keep);

    const std::filesystem::path& path() const;
    const std::vector<std::string>& sheet_names() const;  // in the workbook's order
    std::size_t active() const;  // the sheet the workbook opens on

    GrowingWorkbook(GrowingWorkbook&&) noexcept;
    GrowingWorkbook& operator=(GrowingWorkbook&&) noexcept;
    ~GrowingWorkbook();

    struct State;  // the file as it is, in memory

private:
    explicit GrowingWorkbook(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace dalmiro::workbook
