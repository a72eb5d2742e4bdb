/*
 * Serves the folder check to a Qt view as a two-level tree: chosen folders on top, the files read
 * from them below. Folders keep the number they got in reset() for good; order_ maps a visible row
 * to that number and row_of_folder_ maps it back, so sorting never renumbers anything. Rows arrive
 * one batch at a time through add_read(), are replaced by the judged ones in set_check(), and
 * set_outcome() then writes the run's end over them. Calls that name a folder number unknown since
 * the last reset() change nothing. After set_check() or set_outcome() a folder keeps its place
 * until sort() or resort() runs.
 */
#include "window/check_model.hpp"

#include "run/folder_rules.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"
#include "window/theme.hpp"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStyle>

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace dalmiro::window {
namespace {

// Reads the text as UTF-8, which is how fromStdString takes a std::string.
QString q(const std::string& text) { return QString::fromStdString(text); }

// One notation for a value the row does not have.
const QString kNone = QStringLiteral("-");

QString q_or_none(const std::optional<std::string>& text) { return text ? q(*text) : kNone; }

// No rows read, or none worth counting, shows as no value.
QString rows_text(const run::EntryCheck& e) {
    // A count of 0 shows as "-", the same as no count at all; 12 shows as "12".
    if (!e.rows || *e.rows == 0) return kNone;
    return QString::number(static_cast<qulonglong>(*e.rows));
}

// Adds the corrected folios to the type, parted by commas: type "X" with folios 12 and 15 gives
// "X: corrige el folio 12, 15". Without folios it is the bare type.
QString tipo_tooltip(const run::EntryCheck& e) {
    if (e.corrected_folios.empty()) return q(e.tipo);
    QString text = q(e.tipo) + QStringLiteral(": corrige el folio ");
    for (std::size_t i = 0; i < e.corrected_folios.size(); ++i)
        text += (i == 0 ? QString() : QStringLiteral(", ")) + q(e.corrected_folios[i]);
    return text;
}

// Rows without a period go after every month.
const std::string& period_key(const run::EntryCheck& e) {
    // "~" comes after all ASCII digits and letters, so it sorts last. It is static because the
    // function returns a reference, and it must return one: std::tie in row_less() does not take
    // temporaries.
    static const std::string kLast = "~";
    return e.periodo ? *e.periodo : kLast;
}

// Three-way comparison by bytes: -1, 0 or 1. The 0 matters, since row_less() then falls back on
// calendar order.
int compare_text(const std::string& a, const std::string& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The internal id of an index tells the two levels apart: 0 is a folder's row, and n + 1 is a
// file's row inside folder number n. Folder 0's files therefore carry 1, never 0.
constexpr quintptr kFolderRow = 0;

}  // namespace

CheckModel::CheckModel(QObject* parent) : QAbstractItemModel(parent) {}

// Takes the icons from the application's current style, so a QApplication must exist. A row still
// being read has none.
QIcon CheckModel::icon_of(RowState state) {
    QStyle* style = QApplication::style();
    switch (state) {
        case RowState::reading: return {};
        case RowState::ok: return style->standardIcon(QStyle::SP_DialogApplyButton);
        case RowState::noted: return style->standardIcon(QStyle::SP_ArrowRight);
        case RowState::problem: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    return {};
}

// Starts over with these folders, in the order given and without rows. The reset tells views to
// drop every index they hold; the sort column and order stay as they were.
void CheckModel::reset(const std::vector<std::string>& folders) {
    beginResetModel();
    folders_.clear();
    for (const std::string& path : folders)
        folders_.push_back(Folder{.path = path, .status = QStringLiteral("revisando…")});
    // Both maps start as the identity: folder i stands in row i until the next sort.
    order_.resize(folders_.size());
    row_of_folder_.resize(folders_.size());
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        order_[i] = i;
        row_of_folder_[i] = static_cast<int>(i);
    }
    endResetModel();
}

// Builds a row with a fresh id, by which sort() finds it again after it has moved. A failure
// counts even when the entry is not judged yet; without one, an unjudged entry stays "reading",
// and its note is not looked at until set_check() brings the judged version.
CheckModel::Row CheckModel::row_of(const run::EntryCheck& entry, bool judged) {
    Row row{.entry = entry, .id = next_id_++};
    if (entry.failure)
        row.state = RowState::problem;
    else if (!judged)
        row.state = RowState::reading;
    else if (entry.note)
        row.state = RowState::noted;
    else
        row.state = RowState::ok;
    // Read on its own, a declaration still waits for its folder's rules.
    row.status = row.state == RowState::reading ? QStringLiteral("revisando…") : q(entry.message());
    return row;
}

void CheckModel::add_read(const std::vector<FileRead>& batch) {
    for (const FileRead& read : batch) {
        // Leaves out a read whose folder number is not in the present list.
        if (read.folder >= folders_.size()) continue;
        Folder& folder = folders_[read.folder];
        const QModelIndex parent = folder_index(read.folder);
        for (const run::EntryCheck& entry : read.entries) {
            Row row = row_of(entry, false);
            // The position must be known before beginInsertRows(), which has to announce it while
            // the rows are still unchanged.
            const int at = sorted_position(folder, row);
            beginInsertRows(parent, at, at);
            folder.rows.insert(folder.rows.begin() + at, std::move(row));
            endInsertRows();
        }
    }
}

// Replaces the provisional rows of add_read() with the judged entries of the finished check and
// sets the folder's own line. A failure of the folder itself outranks the lack of PDFs, and both
// outrank the counts.
void CheckModel::set_check(std::size_t index, const run::FolderCheck& check) {
    if (index >= folders_.size()) return;
    std::vector<Row> rows;
    rows.reserve(check.entries.size());
    for (const run::EntryCheck& entry : check.entries) rows.push_back(row_of(entry, true));
    Folder& folder = folders_[index];
    folder.has_problems = check.problems() > 0 || check.folder_failure.has_value();
    if (check.folder_failure) {
        folder.state = RowState::problem;
        folder.status = q(run::describe(*check.folder_failure));
    } else if (check.no_pdf()) {
        folder.state = RowState::noted;
        folder.status = q(std::string(run::kNoPdfText));
    } else {
        folder.state = folder.has_problems ? RowState::problem : RowState::ok;
        // The number goes in first: it cannot contain a "%", whereas a marker inside the check's
        // text would be filled by a later arg().
        folder.status = QStringLiteral("%1 PDF, %2").arg(check.pdfs).arg(q(run::check_text(check)));
        if (check.write_failure) folder.status += QStringLiteral(". ") + q(run::describe(*check.write_failure));
    }
    // Rows first, then the folder's line, each with its own signals to the views.
    replace_rows(index, std::move(rows));
    folder_changed(index);
}

// Shows how the run ended for the folder. Only an ending in failure counts as a problem here, so a
// problem flag left by the check is overwritten either way; endings other than success and failure
// show as noted.
void CheckModel::set_outcome(std::size_t index, const run::FolderOutcome& outcome) {
    if (index >= folders_.size()) return;
    Folder& folder = folders_[index];
    folder.status = q(run::outcome_text(outcome));
    folder.state = outcome.ending == run::Ending::success   ? RowState::ok
                   : outcome.ending == run::Ending::failure ? RowState::problem
                                                            : RowState::noted;
    folder.has_problems = outcome.ending == run::Ending::failure;
    if (outcome.failure && !outcome.failure->source.empty()) {
        // No stop at the first match: every row with the failure's source turns into a problem.
        // Rows with a note keep their note and state.
        for (std::size_t r = 0; r < folder.rows.size(); ++r) {
            Row& row = folder.rows[r];
            if (!(row.entry.source == outcome.failure->source) || row.entry.note) continue;
            row.entry.failure = outcome.failure;
            row.state = RowState::problem;
            row.status = q(run::describe(*outcome.failure));
            const QModelIndex parent = folder_index(index);
            // The parameter hides the method of the same name, hence this->index.
            emit dataChanged(this->index(static_cast<int>(r), 0, parent),
                             this->index(static_cast<int>(r), kColumns - 1, parent));
        }
    }
    folder_changed(index);
}

// Only the text colours depend on the appearance, so views are told to fetch just the foreground
// again, for file rows folder by folder and then for the folder rows.
void CheckModel::set_dark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    for (std::size_t f = 0; f < folders_.size(); ++f) {
        const QModelIndex parent = folder_index(f);
        // An empty folder is skipped, since its last row would be -1 and give an invalid index.
        if (!folders_[f].rows.empty())
            emit dataChanged(index(0, 0, parent), index(row_count(f) - 1, kColumns - 1, parent), {Qt::ForegroundRole});
    }
    if (!folders_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(folders_.size()) - 1, kColumns - 1), {Qt::ForegroundRole});
}

// Swaps all rows of a folder as one removal and one insertion. Indexes that views kept on the old
// rows become invalid, so a selection there is lost.
void CheckModel::replace_rows(std::size_t index, std::vector<Row> rows) {
    Folder& folder = folders_[index];
    const QModelIndex parent = folder_index(index);
    // Qt's begin calls need a range with at least one row; for an empty folder the last row would
    // be -1. The same holds for the early return before the insertion.
    if (!folder.rows.empty()) {
        beginRemoveRows(parent, 0, static_cast<int>(folder.rows.size()) - 1);
        folder.rows.clear();
        endRemoveRows();
    }
    // Sorted before they are inserted, so that views get them in place and sorted_position() can
    // rely on the order. Descending swaps the arguments instead of negating the result: a negated
    // "less" would be true both ways for equal rows, which std::stable_sort does not allow.
    const bool ascending = sort_order_ == Qt::AscendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [this, ascending](const Row& a, const Row& b) {
        return ascending ? row_less(a, b) : row_less(b, a);
    });
    if (rows.empty()) return;
    beginInsertRows(parent, 0, static_cast<int>(rows.size()) - 1);
    folder.rows = std::move(rows);
    endInsertRows();
}

void CheckModel::folder_changed(std::size_t index) {
    // The visible row comes from the folder's index, as the folder number says nothing about where
    // it stands now.
    const QModelIndex first = folder_index(index);
    emit dataChanged(first, this->index(first.row(), kColumns - 1));
}

// The folder's index in its present row, or an invalid one for an unknown number.
QModelIndex CheckModel::folder_index(std::size_t folder) const {
    if (folder >= folders_.size()) return {};
    return createIndex(row_of_folder_[folder], 0, kFolderRow);
}

// The folder number behind an index of either level; no value for an invalid index or one from
// another model, such as a proxy's. A folder's row goes through order_, while a file's row carries
// the number in its id.
std::optional<std::size_t> CheckModel::folder_of(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return std::nullopt;
    if (index.internalId() == kFolderRow) return order_.at(static_cast<std::size_t>(index.row()));
    return static_cast<std::size_t>(index.internalId() - 1);
}

// An unknown folder has 0 rows here, whereas entry() and state() throw std::out_of_range for a bad
// folder or row; a row of -1 becomes a huge number in the cast and throws too.
int CheckModel::row_count(std::size_t folder) const {
    return folder < folders_.size() ? static_cast<int>(folders_[folder].rows.size()) : 0;
}

const run::EntryCheck& CheckModel::entry(std::size_t folder, int row) const {
    return folders_.at(folder).rows.at(static_cast<std::size_t>(row)).entry;
}

CheckModel::RowState CheckModel::state(std::size_t folder, int row) const {
    return folders_.at(folder).rows.at(static_cast<std::size_t>(row)).state;
}

// Goes through data(), so these are exactly the texts a view displays, one per column.
QStringList CheckModel::texts(std::size_t folder, int row) const {
    QStringList texts;
    const QModelIndex parent = folder_index(folder);
    for (int c = 0; c < kColumns; ++c) texts << data(index(row, c, parent)).toString();
    return texts;
}

CheckModel::RowState CheckModel::folder_state(std::size_t folder) const { return folders_.at(folder).state; }

QString CheckModel::folder_status(std::size_t folder) const { return folders_.at(folder).status; }

QModelIndex CheckModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumns) return {};
    if (!parent.isValid()) {
        if (static_cast<std::size_t>(row) >= folders_.size()) return {};
        return createIndex(row, column, kFolderRow);
    }
    if (parent.internalId() != kFolderRow) return {};
    // The parent's row is a visible position and must be turned into the folder number. With
    // order_ {2, 0, 1}, the parent in row 0 is folder 2 and its files get id 3; parent() turns 3
    // back into folder 2, in row 0.
    const std::size_t folder = order_.at(static_cast<std::size_t>(parent.row()));
    if (row >= row_count(folder)) return {};
    return createIndex(row, column, static_cast<quintptr>(folder + 1));
}

QModelIndex CheckModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kFolderRow) return {};
    return folder_index(static_cast<std::size_t>(child.internalId() - 1));
}

int CheckModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(folders_.size());
    // Only a folder's first column has children, as Qt's tree views expect; files have none.
    if (parent.column() > 0 || parent.internalId() != kFolderRow) return 0;
    return row_count(order_.at(static_cast<std::size_t>(parent.row())));
}

int CheckModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant CheckModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles stand in the order of the column constants, and a new column needs its title at
    // the same place.
    static const char* const kTitles[kColumns] = {"Archivo", "Período", "Folio", "RUT", "Tipo", "Filas", "Estado"};
    return section >= 0 && section < kColumns ? QString::fromUtf8(kTitles[section]) : QVariant();
}

QVariant CheckModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // A folder's row number is a visible position, looked up in order_; a file's row number points
    // straight into its folder's rows, which are themselves kept in sorted order.
    if (index.internalId() == kFolderRow)
        return folder_data(folders_.at(order_.at(static_cast<std::size_t>(index.row()))), index.column(), role);
    const Folder& folder = folders_.at(static_cast<std::size_t>(index.internalId() - 1));
    return row_data(folder.rows.at(static_cast<std::size_t>(index.row())), index.column(), role);
}

QVariant CheckModel::row_data(const Row& row, int column, int role) const {
    const run::EntryCheck& e = row.entry;
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kFile: return q(run::source_name(e.source));
                case kPeriodo: return q_or_none(e.periodo);
                case kFolio: return q_or_none(e.folio);
                case kRut: return q_or_none(e.rut);
                case kTipo: return e.tipo.empty() ? kNone : q(e.tipo);
                case kRows: return rows_text(e);
                case kStatus: return row.status;
            }
            return {};
        case Qt::ToolTipRole:
            if (column == kFile) return q(run::source_name(e.source));
            if (column == kStatus) return row.status;
            if (column == kTipo && !e.tipo.empty()) return tipo_tooltip(e);
            return {};
        case Qt::DecorationRole: return column == kFile ? QVariant(icon_of(row.state)) : QVariant();
        case Qt::ForegroundRole: return foreground(row.state, column);
        case Qt::TextAlignmentRole: return column == kRows ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        // The state as a plain number, for callers that want it without reading texts or colours.
        case kStateRole: return static_cast<int>(row.state);
    }
    return {};
}

QVariant CheckModel::folder_data(const Folder& folder, int column, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            // Only the last part of the path is shown; the tooltip has the whole, which tells
            // apart two folders of the same name.
            if (column == kFile) return q(text::utf8_file_name(folder.path));
            if (column == kStatus) return folder.status;
            return {};
        case Qt::ToolTipRole:
            if (column == kFile) return q(folder.path);
            if (column == kStatus) return folder.status;
            return {};
        case Qt::DecorationRole: return column == kFile ? QVariant(icon_of(folder.state)) : QVariant();
        case Qt::FontRole: {
            QFont font;
            font.setBold(true);
            return font;
        }
        case Qt::ForegroundRole: return foreground(folder.state, column);
        case kStateRole: return static_cast<int>(folder.state);
    }
    return {};
}

// A problem colours its whole row; the other states colour the status column alone, and an empty
// value leaves the view's own colour.
QVariant CheckModel::foreground(RowState state, int column) const {
    switch (state) {
        case RowState::problem: return QBrush(QColor(kProblemTextColour.pick(dark_)));
        case RowState::reading:
        case RowState::noted:
            return column == kStatus ? QVariant(QBrush(QColor(kQuietTextColour.pick(dark_)))) : QVariant();
        case RowState::ok: return column == kStatus ? QVariant(QBrush(QColor(kOkTextColour.pick(dark_)))) : QVariant();
    }
    return {};
}

// Strict order of two rows of one folder, ascending, by the current column. Ties in folio, RUT,
// type, row count or status are settled by the calendar order.
bool CheckModel::row_less(const Row& a, const Row& b) const {
    const run::EntryCheck& x = a.entry;
    const run::EntryCheck& y = b.entry;
    // Calendar order, then the file and its pages: what every column falls back on.
    const auto calendar = [&] {
        return std::tie(period_key(x), x.source.file, x.source.page) <
               std::tie(period_key(y), y.source.file, y.source.page);
    };
    // Turns a three-way result into "less": -1 gives true, 1 gives false, 0 asks calendar().
    const auto by = [&](int order) { return order != 0 ? order < 0 : calendar(); };
    bool less = false;
    switch (sort_column_) {
        case kFile: less = std::tie(x.source.file, x.source.page) < std::tie(y.source.file, y.source.page); break;
        case kPeriodo: less = calendar(); break;
        case kFolio:
            // Only two present folios are compared as folios. One that is missing comes after one
            // that is present, and two missing ones tie. Descending order turns this round, so
            // missing values then come first.
            less =
                by(x.folio && y.folio ? run::compare_folios(*x.folio, *y.folio) : (x.folio ? -1 : (y.folio ? 1 : 0)));
            break;
        case kRut:
            less =
                by(compare_text(x.rut ? run::rut_comparable(*x.rut) : "~", y.rut ? run::rut_comparable(*y.rut) : "~"));
            break;
        case kTipo: less = by(compare_text(x.tipo.empty() ? "~" : x.tipo, y.tipo.empty() ? "~" : y.tipo)); break;
        case kRows: {
            // No count sorts as 0, in line with rows_text(), which shows both as "-".
            const std::size_t rx = x.rows.value_or(0), ry = y.rows.value_or(0);
            less = by(rx < ry ? -1 : (ry < rx ? 1 : 0));
            break;
        }
        // The status column puts problems first and does not tell the remaining states apart.
        default: {
            const bool px = a.state == RowState::problem, py = b.state == RowState::problem;
            less = px != py ? px : calendar();
            break;
        }
    }
    return less;
}

// Folders keep the order in which they were chosen, except by status, where those with problems
// come first. Descending order reverses either one.
bool CheckModel::folder_less(std::size_t a, std::size_t b) const {
    if (sort_column_ == kStatus && folders_[a].has_problems != folders_[b].has_problems)
        return folders_[a].has_problems;
    return a < b;
}

// Where a new row goes in a folder already sorted by the current column and order, as a binary
// search needs. upper_bound puts it after its equals, so rows that tie stay in order of arrival.
int CheckModel::sorted_position(const Folder& folder, const Row& row) const {
    const auto less = [this](const Row& a, const Row& b) { return row_less(a, b); };
    auto at = sort_order_ == Qt::AscendingOrder
                  ? std::upper_bound(folder.rows.begin(), folder.rows.end(), row, less)
                  : std::upper_bound(folder.rows.begin(), folder.rows.end(), row,
                                     [&less](const Row& a, const Row& b) { return less(b, a); });
    return static_cast<int>(at - folder.rows.begin());
}

void CheckModel::sort(int column, Qt::SortOrder order) {
    // Views can ask for column -1, meaning no sorting; the last order then stays.
    if (column < 0 || column >= kColumns) return;
    sort_column_ = column;
    sort_order_ = order;
    // Must come before the index list is read: on this signal views store the indexes they want to
    // keep, such as the current one or expanded folders, and those have to be in the list.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where every index kept by a view stands: (folder, row id) for a row.
    const QModelIndexList kept = persistentIndexList();
    std::vector<std::pair<std::size_t, std::uint64_t>> where;
    where.reserve(static_cast<std::size_t>(kept.size()));
    // Taken down before sorting, because afterwards the old row numbers point at other rows. 0
    // marks a folder here, so no row's id may be 0.
    for (const QModelIndex& i : kept) {
        const std::size_t folder = *folder_of(i);
        where.emplace_back(
            folder, i.internalId() == kFolderRow ? 0 : folders_[folder].rows[static_cast<std::size_t>(i.row())].id);
    }
    sort_all();
    QModelIndexList moved;
    moved.reserve(kept.size());
    // Builds one new index per kept one, at the same place in the list, since
    // changePersistentIndexList() pairs them by position. Column and internal id stay; only the
    // row changes.
    for (qsizetype k = 0; k < kept.size(); ++k) {
        const auto [folder, id] = where[static_cast<std::size_t>(k)];
        if (id == 0) {
            moved << createIndex(row_of_folder_[folder], kept[k].column(), kFolderRow);
            continue;
        }
        const std::vector<Row>& rows = folders_[folder].rows;
        // The search always succeeds, as sorting moves rows within their folder but neither adds
        // nor removes one.
        const auto it = std::find_if(rows.begin(), rows.end(), [id = id](const Row& r) { return r.id == id; });
        moved << createIndex(static_cast<int>(it - rows.begin()), kept[k].column(), static_cast<quintptr>(folder + 1));
    }
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Applies the current order again, for when checks or outcomes have changed what it depends on.
void CheckModel::resort() { sort(sort_column_, sort_order_); }

// Reorders the data without any signal, so it has to run between the two layout signals of sort().
void CheckModel::sort_all() {
    const bool ascending = sort_order_ == Qt::AscendingOrder;
    for (Folder& folder : folders_)
        std::stable_sort(folder.rows.begin(), folder.rows.end(), [this, ascending](const Row& a, const Row& b) {
            return ascending ? row_less(a, b) : row_less(b, a);
        });
    std::stable_sort(order_.begin(), order_.end(), [this, ascending](std::size_t a, std::size_t b) {
        return ascending ? folder_less(a, b) : folder_less(b, a);
    });
    // Rebuilds the inverse map, without which folder_index() would give old positions: order_ {2,
    // 0, 1} makes row_of_folder_ {1, 2, 0}.
    for (std::size_t r = 0; r < order_.size(); ++r) row_of_folder_[order_[r]] = static_cast<int>(r);
}

}  // namespace dalmiro::window
