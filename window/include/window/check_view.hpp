#pragma once
// The list of the folder check: the CheckModel under a tree view whose
// headers sort it, grouped by folder (each group can be folded) when several
// folders are chosen. Archivo is shortened in the middle at a width that
// leaves every other column in view; Estado wraps, so that what to do is
// never cut short.

#include <QTreeView>

#include <optional>

namespace dalmiro::window {

class CheckModel;

class CheckView : public QTreeView {
    Q_OBJECT
public:
    explicit CheckView(CheckModel& model, QWidget* parent = nullptr);

    // The folder of the row under the cursor, if any.
    std::optional<std::size_t> current_folder() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void model_reset();
    void set_column_widths();

    CheckModel& model_;
    bool file_width_chosen_ = false;  // the user set Archivo's width: it stays
    bool setting_widths_ = false;
};

}  // namespace dalmiro::window
