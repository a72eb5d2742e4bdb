#include "window/check_view.hpp"

#include "window/check_model.hpp"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>

namespace dalmiro::window {
namespace {

// Folders shown unfolded, at most: past it each group starts folded, except
// those that hold a problem.
constexpr std::size_t kUnfoldedFolders = 12;
// Archivo takes this share of the list's width, within these bounds.
constexpr double kFileColumnShare = 0.3;
constexpr int kFileColumnLeast = 170;
constexpr int kFileColumnMost = 320;

// Estado wraps within its column, rows as tall as it needs; Archivo is
// shortened in the middle; the other columns keep their one line.
class CheckDelegate final : public QStyledItemDelegate {
public:
    explicit CheckDelegate(QTreeView& view) : QStyledItemDelegate(&view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() != CheckModel::kStatus) return size;
        const int width = view_.header()->sectionSize(CheckModel::kStatus) - 8;
        if (width <= 0) return size;
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap,
                                                           index.data(Qt::DisplayRole).toString());
        size.setHeight(std::max(size.height(), text.height() + 6));
        size.setWidth(std::min(size.width(), width));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == CheckModel::kStatus) {
            option->features |= QStyleOptionViewItem::WrapText;
            return;
        }
        option->features &= ~QStyleOptionViewItem::WrapText;
        option->textElideMode = index.column() == CheckModel::kFile ? Qt::ElideMiddle : Qt::ElideRight;
    }

private:
    QTreeView& view_;
};

}  // namespace

CheckView::CheckView(CheckModel& model, QWidget* parent) : QTreeView(parent), model_(model) {
    setObjectName(QStringLiteral("check_view"));
    setModel(&model);
    setUniformRowHeights(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFocusPolicy(Qt::StrongFocus);
    setAllColumnsShowFocus(true);
    setItemDelegate(new CheckDelegate(*this));
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // Widths are set, never measured over the rows: measuring every row of a
    // large folder at each change would make the list slow.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionResizeMode(CheckModel::kStatus, QHeaderView::Stretch);
    // Problems first, then calendar order, until a header is clicked.
    header()->setSortIndicator(CheckModel::kStatus, Qt::AscendingOrder);
    setSortingEnabled(true);
    set_column_widths();
    // Any column's new width changes Estado's: its rows are laid out again.
    connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == CheckModel::kFile && !setting_widths_) file_width_chosen_ = true;
        scheduleDelayedItemsLayout();
    });
    connect(&model, &QAbstractItemModel::modelReset, this, &CheckView::model_reset);
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first) {
        // A folder of many that holds a problem opens by itself.
        if (!first.parent().isValid() && model_.folder_count() > kUnfoldedFolders && first.isValid()) {
            const auto folder = model_.folder_of(first);
            if (folder && model_.folder_state(*folder) == CheckModel::RowState::problem)
                expand(first.siblingAtColumn(0));
        }
    });
    model_reset();
}

void CheckView::set_column_widths() {
    const QFontMetrics sizes(font());
    const auto fit = [&](const char* widest) { return sizes.horizontalAdvance(QString::fromUtf8(widest)) + 16; };
    setting_widths_ = true;
    header()->resizeSection(CheckModel::kFile, kFileColumnLeast);
    header()->resizeSection(CheckModel::kPeriodo, fit("Período_"));
    header()->resizeSection(CheckModel::kFolio, fit("99999999999"));
    header()->resizeSection(CheckModel::kRut, fit("99.999.999-K"));
    header()->resizeSection(CheckModel::kTipo, fit("Rectificatoria"));
    header()->resizeSection(CheckModel::kRows, fit("Filas_"));
    setting_widths_ = false;
}

void CheckView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    if (file_width_chosen_) return;
    setting_widths_ = true;
    header()->resizeSection(CheckModel::kFile, std::clamp(static_cast<int>(viewport()->width() * kFileColumnShare),
                                                          kFileColumnLeast, kFileColumnMost));
    setting_widths_ = false;
}

void CheckView::model_reset() {
    // One folder: its rows are the list; several: a group each.
    if (model_.folder_count() == 1) {
        setRootIsDecorated(false);
        setRootIndex(model_.folder_index(0));
        return;
    }
    setRootIsDecorated(true);
    setRootIndex({});
    if (model_.folder_count() > kUnfoldedFolders) return;
    for (std::size_t f = 0; f < model_.folder_count(); ++f) expand(model_.folder_index(f));
}

std::optional<std::size_t> CheckView::current_folder() const {
    const QModelIndex current = currentIndex();
    if (current.isValid()) return model_.folder_of(current);
    if (model_.folder_count() == 1) return 0;
    return std::nullopt;
}

}  // namespace dalmiro::window
