#pragma once
// The folder check as a Qt item model: one row per chosen folder, under it
// one row per declaration (a Carpeta Tributaria gives one per declaration and
// one per month it registers none), a file that gave none, with what a run
// would make of it. Rows come as the PDFs are read and are judged once their
// folder is; after a run each folder's row says how it ended. Sorted by
// Estado, problems come first and the rest follows in calendar order.

#include "run/folder_check.hpp"
#include "run/job.hpp"
#include "window/controller.hpp"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro::window {

class CheckModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { kFile, kPeriodo, kFolio, kRut, kTipo, kRows, kStatus, kColumns };
    // What a row says of its declaration or folder. A reading taken from an
    // image will be a state of its own, with its icon (icon_of).
    enum class RowState { reading, ok, noted, problem };
    static constexpr int kStateRole = Qt::UserRole + 1;

    explicit CheckModel(QObject* parent = nullptr);

    // Empties the model for these folders.
    void reset(const std::vector<std::string>& folders);
    // Rows for PDFs just read, each as it is on its own.
    void add_read(const std::vector<FileRead>& batch);
    // The folder's rows as the check judged them, replacing the rows read so far.
    void set_check(std::size_t folder, const run::FolderCheck& check);
    // How the folder's run ended: its row says so, and the row of the file
    // that stopped it shows why.
    void set_outcome(std::size_t folder, const run::FolderOutcome& outcome);
    void set_dark(bool dark);

    std::size_t folder_count() const { return folders_.size(); }
    QModelIndex folder_index(std::size_t folder) const;
    // The folder an index belongs to (a folder's row or one of its rows).
    std::optional<std::size_t> folder_of(const QModelIndex& index) const;
    // The folder's rows, in the order shown.
    int row_count(std::size_t folder) const;
    const run::EntryCheck& entry(std::size_t folder, int row) const;
    RowState state(std::size_t folder, int row) const;
    QStringList texts(std::size_t folder, int row) const;
    RowState folder_state(std::size_t folder) const;
    QString folder_status(std::size_t folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Sorts again in the order last asked for: the folders' states changed.
    void resort();
    int sort_column() const { return sort_column_; }
    Qt::SortOrder sort_order() const { return sort_order_; }

    static QIcon icon_of(RowState state);

private:
    struct Row {
        run::EntryCheck entry;
        RowState state = RowState::reading;
        QString status;
        std::uint64_t id = 0;  // follows the row through a sort
    };
    struct Folder {
        std::string path;
        std::vector<Row> rows;
        RowState state = RowState::reading;
        QString status;
        bool has_problems = false;
    };

    Row row_of(const run::EntryCheck& entry, bool judged);
    bool row_less(const Row& a, const Row& b) const;
    bool folder_less(std::size_t a, std::size_t b) const;
    // Where a row goes among the folder's rows in the current order.
    int sorted_position(const Folder& folder, const Row& row) const;
    void sort_all();
    void replace_rows(std::size_t folder, std::vector<Row> rows);
    void folder_changed(std::size_t folder);
    QVariant row_data(const Row& row, int column, int role) const;
    QVariant folder_data(const Folder& folder, int column, int role) const;
    QVariant foreground(RowState state, int column) const;

    std::vector<Folder> folders_;
    std::vector<std::size_t> order_;  // shown row -> folder
    std::vector<int> row_of_folder_;  // folder -> shown row
    int sort_column_ = kStatus;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
    std::uint64_t next_id_ = 1;
    bool dark_ = false;
};

}  // namespace dalmiro::window
