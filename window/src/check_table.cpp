/*
 * Fills a tree widget with one row per checked entry, flat when a single folder is chosen and
 * under a bold group per folder when there are two or more. reset settles which layout holds, and
 * the row methods tell them apart by whether groups_ is empty, so it has to run before rows are
 * added. Rows first appear as file names being read and are replaced as a whole when their
 * folder's check arrives. Each row carries its state as item data, so a change of theme can
 * repaint it without the check it came from.
 */
#include "window/check_table.hpp"

#include "run/messages.hpp"
#include "window/theme.hpp"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace dalmiro::window {
namespace {

// The state is stored under this role in the Archivo column only, so it has to be read back from
// that column.
constexpr int kStateRole = Qt::UserRole;

QString q(const std::string& text) { return QString::fromStdString(text); }
// An absent value shows as a dash; a present but empty string stays empty.
QString q(const std::optional<std::string>& text) { return text ? q(*text) : QStringLiteral("-"); }

// Failure is tested first: an entry with both a failure and a note counts as a problem.
CheckTable::RowState state_of(const run::EntryCheck& entry) {
    if (entry.failure) return CheckTable::RowState::problem;
    // A declaration set aside, counted once or missing is named with what the run says of it.
    if (entry.note) return CheckTable::RowState::set_aside;
    return CheckTable::RowState::ok;
}

// Rows as tall as their status needs, wrapped within the status column.
class WrappingDelegate final : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeWidget& table) : QStyledItemDelegate(&table), table_(table) {}

    // Only Estado is measured again. If its wrapped text is 48 pixels high, the row asks for 54,
    // unless the base hint is already taller.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() != CheckTable::kStatus) return size;
        const int width = table_.header()->sectionSize(CheckTable::kStatus) - 8;
        // A column of 8 pixels or less leaves nothing to wrap in, so the base hint stands.
        if (width <= 0) return size;
        // The height of 1 << 20 is there to leave the width as the only limit on the text.
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap,
                                                           index.data(Qt::DisplayRole).toString());
        size.setHeight(std::max(size.height(), text.height() + 6));
        return size;
    }

private:
    // Not owned: the table is the delegate's Qt parent and deletes it.
    QTreeWidget& table_;
};

}  // namespace

CheckTable::CheckTable(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("check_table"));
    setColumnCount(kColumns);
    setHeaderLabels({QStringLiteral("Archivo"), QStringLiteral("Período"), QStringLiteral("Folio"),
                     QStringLiteral("Filas"), QStringLiteral("Estado")});
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    // A problem's text says what to do: it wraps within its column, never cut short.
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    header()->setStretchLastSection(true);
    // Widths follow the contents once a folder is checked, not at every row
    // added: measuring every row again for each new one makes a large folder
    // fill in quadratic time.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionResizeMode(kStatus, QHeaderView::Stretch);
    setItemDelegate(new WrappingDelegate(*this));
    // Any column's new width changes the status column's: the rows are laid out again.
    connect(header(), &QHeaderView::sectionResized, this, [this] { scheduleDelayedItemsLayout(); });
}

void CheckTable::reset(const std::vector<std::string>& folders) {
    // Deletes the group items too, so the pointers in groups_ are stale until they are dropped
    // below.
    clear();
    folders_ = folders;
    groups_.clear();
    setRootIsDecorated(folders.size() > 1);
    // With one folder or none, groups_ stays empty and rows go in at the top level.
    if (folders.size() < 2) return;
    for (const std::string& folder : folders) {
        auto* group = new QTreeWidgetItem(this, {q(folder)});
        // Spanning and expanding are kept by the view, so they take effect only because the
        // constructor has already put the item in the table.
        group->setFirstColumnSpanned(true);
        QFont font = group->font(kFile);
        font.setBold(true);
        group->setFont(kFile, font);
        group->setExpanded(true);
        // Groups are pushed in folder order: a folder's index is also its index here.
        groups_.push_back(group);
    }
}

void CheckTable::add_reading(std::size_t folder, const std::string& file) {
    add_row(folder, {q(file), QString(), QString(), QString(), QStringLiteral("leyendo…")}, RowState::reading);
}

void CheckTable::show_check(std::size_t folder, const run::FolderCheck& check) {
    // Also covers a check that arrives when no folders are set.
    if (folder >= folders_.size()) return;
    if (!groups_.empty()) {
        // takeChildren hands the rows over to the caller, so they have to be deleted here.
        qDeleteAll(groups_[folder]->takeChildren());
    } else {
        clear();
    }
    // The folder's rows go in at once: one layout for all of them.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(check.entries.size()));
    for (const run::EntryCheck& entry : check.entries) {
        // The texts follow the order of the header labels. A count of 0 shows as "0", an absent
        // one as a dash.
        rows.push_back(
            new_row({q(run::source_name(entry.source)), q(entry.periodo), q(entry.folio),
                     entry.rows ? QString::number(static_cast<qulonglong>(*entry.rows)) : QStringLiteral("-"),
                     q(entry.message())},
                    state_of(entry)));
    }
    if (groups_.empty())
        addTopLevelItems(rows);
    else
        groups_[folder]->addChildren(rows);
    // Stops before Estado, which stretches over the width the others leave.
    for (int column = kFile; column < kStatus; ++column) resizeColumnToContents(column);
}

// Colours are written into the items when they are painted, so a new theme reaches existing rows
// only by painting them again.
void CheckTable::set_dark(bool dark) {
    dark_ = dark;
    for (std::size_t f = 0; f < folders_.size(); ++f)
        for (int r = 0; r < row_count(f); ++r) paint_row(*item(f, r), row_state(f, r));
}

int CheckTable::row_count(std::size_t folder) const {
    if (folder >= folders_.size()) return 0;
    // Without groups the top level belongs to folder 0, the one index that passes the test above.
    return groups_.empty() ? topLevelItemCount() : groups_[folder]->childCount();
}

QStringList CheckTable::row_texts(std::size_t folder, int row) const {
    QStringList texts;
    // An absent row gives an empty list, not a list of empty texts.
    if (const QTreeWidgetItem* it = item(folder, row))
        for (int c = 0; c < kColumns; ++c) texts << it->text(c);
    return texts;
}

CheckTable::RowState CheckTable::row_state(std::size_t folder, int row) const {
    const QTreeWidgetItem* it = item(folder, row);
    // An absent row answers reading, the same as a row still being read.
    return it ? static_cast<RowState>(it->data(kFile, kStateRole).toInt()) : RowState::reading;
}

QTreeWidgetItem* CheckTable::item(std::size_t folder, int row) const {
    // row_count is 0 for an unknown folder, so this test also keeps groups_ from being indexed out
    // of range.
    if (row < 0 || row >= row_count(folder)) return nullptr;
    return groups_.empty() ? topLevelItem(row) : groups_[folder]->child(row);
}

void CheckTable::add_row(std::size_t folder, const QStringList& texts, RowState state) {
    // Tested before the row is made: a row added nowhere would have no owner.
    if (folder >= folders_.size()) return;
    QTreeWidgetItem* row = new_row(texts, state);
    if (groups_.empty())
        addTopLevelItem(row);
    else
        groups_[folder]->addChild(row);
}

// The row comes back without a parent; the caller has to add it to the table or a group, which
// then owns it.
QTreeWidgetItem* CheckTable::new_row(const QStringList& texts, RowState state) const {
    auto* row = new QTreeWidgetItem(texts);
    row->setData(kFile, kStateRole, static_cast<int>(state));
    row->setToolTip(kStatus, texts.value(kStatus));
    paint_row(*row, state);
    return row;
}

void CheckTable::paint_row(QTreeWidgetItem& row, RowState state) const {
    QStyle* style = QApplication::style();
    switch (state) {
        case RowState::reading:
            row.setIcon(kFile, QIcon());
            row.setForeground(kStatus, QBrush(QColor(colours::quiet_text.pick(dark_))));
            break;
        case RowState::ok:
            row.setIcon(kFile, style->standardIcon(QStyle::SP_DialogApplyButton));
            row.setForeground(kStatus, QBrush(QColor(colours::ok_text.pick(dark_))));
            break;
        case RowState::set_aside:
            row.setIcon(kFile, style->standardIcon(QStyle::SP_ArrowRight));
            row.setForeground(kStatus, QBrush(QColor(colours::quiet_text.pick(dark_))));
            break;
        case RowState::problem:
            row.setIcon(kFile, style->standardIcon(QStyle::SP_MessageBoxCritical));
            // A problem colours the whole row, the other states Estado alone. Painting a former
            // problem row in another state would leave its other columns in the problem colour.
            for (int c = 0; c < kColumns; ++c) row.setForeground(c, QBrush(QColor(colours::problem_text.pick(dark_))));
            break;
    }
}

}  // namespace dalmiro::window
