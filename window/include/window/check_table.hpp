#pragma once
// The rows of the folder check: one per PDF with its period, folio, code rows
// and what a run would make of it, grouped under their folder when several
// folders are chosen. Problems stand out with an icon and a colour.

#include "run/folder_check.hpp"

#include <QStringList>
#include <QTreeWidget>

#include <cstddef>
#include <string>
#include <vector>

namespace dalmiro::window {

class CheckTable : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { kFile, kPeriodo, kFolio, kRows, kStatus, kColumns };
    // What a row says about its file.
    enum class RowState { reading, ok, set_aside, problem };

    explicit CheckTable(QWidget* parent = nullptr);

    // Empties the table for these folders (a group row each when there are several).
    void reset(const std::vector<std::string>& folders);
    // A row for a file just read, its status still to come.
    void add_reading(std::size_t folder, const std::string& file);
    // The folder's rows as the check judged them, replacing the rows read so far.
    void show_check(std::size_t folder, const run::FolderCheck& check);
    void set_dark(bool dark);

    std::size_t folder_count() const { return folders_.size(); }
    int row_count(std::size_t folder) const;
    // The texts of one row, column by column.
    QStringList row_texts(std::size_t folder, int row) const;
    RowState row_state(std::size_t folder, int row) const;

private:
    QTreeWidgetItem* item(std::size_t folder, int row) const;
    void add_row(std::size_t folder, const QStringList& texts, RowState state);
    QTreeWidgetItem* new_row(const QStringList& texts, RowState state) const;
    void paint_row(QTreeWidgetItem& row, RowState state) const;

    std::vector<std::string> folders_;
    std::vector<QTreeWidgetItem*> groups_;  // empty with one folder: its rows are top-level
    bool dark_ = false;
};

}  // namespace dalmiro::window
