/*
 * Builds the card for choosing folders: a title, the folder button, a header telling how the
 * chosen folders stand, and a hint about dropping. The header starts as waiting, show_chosen marks
 * the folders as being checked, and show_checked turns the check results into a heading. Both hand
 * their wording to show, which sets the text and the state property together, so what the header
 * says and how it is styled change as one.
 */
#include "window/folder_card.hpp"

#include "window/layout.hpp"
#include "window/theme.hpp"
#include "window/wrap_label.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dalmiro::window {
namespace {

constexpr int kHeaderWidth = 480;

QString q(const std::string& text) { return QString::fromStdString(text); }

// What the header says of one folder, by what its check found.
QString one_folder_heading(const run::FolderCheck& check, const char*& state) {
    // The failure is tested before the PDF count, because an unreadable folder must be reported as
    // such and not as one without PDF. Whichever branch is taken sets `state`, which the caller
    // passes on as the header's style.
    if (check.folder_failure) {
        state = "problem";
        // Comparing with std::errc tests the portable meaning, so a platform's own code for the
        // same error matches too.
        const std::error_code& error = check.folder_failure->system_error;
        if (error == std::errc::no_such_file_or_directory) return QStringLiteral("❌ LA CARPETA NO EXISTE");
        if (error == std::errc::not_a_directory) return QStringLiteral("❌ NO ES UNA CARPETA");
        return QStringLiteral("❌ NO SE PUEDE LEER LA CARPETA");
    }
    if (check.no_pdf()) {
        state = "warning";
        return QStringLiteral("⚠️ LA CARPETA NO TIENE PDF");
    }
    state = "loaded";
    return QStringLiteral("✅ CARPETA CARGADA");
}

}  // namespace

FolderCard::FolderCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("folder_card"));
    setAttribute(Qt::WA_StyledBackground, true);
    QVBoxLayout* column = column_of(this);
    stack(column, label(QStringLiteral("PASO 1: DIRECTORIO DE PDF"), helvetica(11, true), "step"), {0, 12, 0, 5},
          false);

    folder_button_ = new QPushButton(QStringLiteral("Seleccionar Carpeta"));
    folder_button_->setObjectName(QStringLiteral("btn_folder"));
    folder_button_->setFont(button_font());
    folder_button_->setFixedHeight(40);
    folder_button_->setMinimumWidth(140);
    folder_button_->setCursor(Qt::PointingHandCursor);
    stack(column, folder_button_, {40, 8, 40, 8}, false);

    header_ = new WrapLabel(QStringLiteral("Esperando selección de archivos..."), kHeaderWidth);
    header_->setObjectName(QStringLiteral("label_folder"));
    header_->setFont(helvetica(11));
    header_->setProperty(kStateProperty, QStringLiteral("waiting"));
    stack(column, header_, {10, 0, 10, 4}, false);

    QLabel* hint = label(QStringLiteral("También puede arrastrar aquí una o varias carpetas, o archivos PDF."),
                         helvetica(11), "drop_hint");
    hint->setWordWrap(true);
    stack(column, hint, {10, 0, 10, 10}, true);
}

QLabel* FolderCard::header() const { return header_; }

// The header starts in a plain 11 point font and turns bold 12 point with its first real message.
// The state is the property value that the style sheet can select on.
void FolderCard::show(const QString& text, const char* state) {
    header_->setText(text);
    header_->setFont(helvetica(12, true));
    set_style_property(*header_, kStateProperty, QString::fromLatin1(state));
    // The new text may wrap to another number of lines, so the layout is told to ask for the
    // height again.
    header_->updateGeometry();
}

// Needs at least one folder, since a single name is read with front(); choose_folders returns
// early on an empty list.
void FolderCard::show_chosen(const std::vector<std::string>& folders) {
    folders_ = folders;
    // Many folders are a count: the list below names each client.
    if (folders.size() > 1)
        show(QStringLiteral("%1 CARPETAS ELEGIDAS: REVISANDO…").arg(folders.size()), "waiting");
    else
        show(QStringLiteral("REVISANDO LA CARPETA \n") + q(folders.front()), "waiting");
}

void FolderCard::show_checked(const std::vector<run::FolderCheck>& checks) {
    // Without results the header keeps what it said before.
    if (checks.empty()) return;
    if (checks.size() == 1) {
        const char* state = "loaded";
        const QString heading = one_folder_heading(checks.front(), state);
        show(heading + QStringLiteral(" \n") + q(checks.front().folder), state);
        return;
    }
    const auto unreadable = std::count_if(checks.begin(), checks.end(),
                                          [](const run::FolderCheck& c) { return c.folder_failure.has_value(); });
    const auto empty =
        std::count_if(checks.begin(), checks.end(), [](const run::FolderCheck& c) { return c.no_pdf(); });
    QString text = QStringLiteral("%1 CARPETAS CARGADAS").arg(checks.size());
    if (unreadable == 0 && empty == 0) {
        show(QStringLiteral("✅ ") + text, "loaded");
        return;
    }
    QStringList apart;
    if (unreadable > 0)
        apart << (unreadable == 1 ? QStringLiteral("1 NO SE PUEDE LEER")
                                  : QStringLiteral("%1 NO SE PUEDEN LEER").arg(unreadable));
    if (empty > 0) apart << QStringLiteral("%1 SIN PDF").arg(empty);
    // The worst finding picks the symbol and the state, unreadable before empty. With 5 folders, 1
    // unreadable and 2 without PDF, the header reads "❌ 5 CARPETAS CARGADAS, 1 NO SE PUEDE LEER, 2
    // SIN PDF" in state "problem".
    show((unreadable > 0 ? QStringLiteral("❌ ") : QStringLiteral("⚠️ ")) + text + QStringLiteral(", ") +
             apart.join(QStringLiteral(", ")),
         unreadable > 0 ? "problem" : "warning");
}

void FolderCard::set_highlight(bool on) { set_style_property(*this, kHighlightProperty, on); }

}  // namespace dalmiro::window
