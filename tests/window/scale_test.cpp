// The window at a firm's scale, on a screen of 1366 x 768 (the test's
// registration gives Qt's offscreen platform that screen, and frames):
// a parent folder of 100 clients fits, is told before it is read, and its
// run ends in a list and a box that never outgrow the screen.

#include "window/check_view.hpp"
#include "window_test_support.hpp"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <string>
#include <vector>

namespace dalmiro::testing {
namespace {

using Model = window::CheckModel;

// Every part of the window lies within it, and the window within the screen.
void expect_within_screen(window::MainWindow& window) {
    QCoreApplication::processEvents();
    window.centralWidget()->layout()->activate();
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry())) << window.frameGeometry().height();
    for (const char* name : {"btn_run", "btn_folder", "progress_label", "check_view"}) {
        const QWidget& w = part<QWidget>(window, name);
        const QRect in_window(w.mapTo(&window, QPoint(0, 0)), w.size());
        EXPECT_TRUE(window.rect().contains(in_window))
            << name << " " << in_window.y() << "+" << in_window.height() << " in " << window.height();
    }
}

TEST_F(WindowTest, AFirmOfAHundredClientsFitsTheScreenAndEndsInTheList) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    const fs::path firm = make_folder("estudio");
    for (int client = 1; client <= 100; ++client) {
        const fs::path folder = make_folder("estudio/cliente " + std::to_string(client));
        for (int month = 1; month <= 2; ++month) {
            const std::string periodo = std::to_string(202300 + month);
            write_declaration(folder / ("F29_" + periodo + ".pdf"), periodo);
        }
    }
    auto window = main_screen();
    window->centralWidget()->layout()->activate();
    expect_within_screen(*window);
    const QSize size = window->size();

    // Before reading, the window says how much there is to read.
    QString counted;
    QObject::connect(&window->controller(), &window::Controller::checkCounted, window.get(),
                     [&] { counted = status(*window); });
    choose(*window, firm);
    EXPECT_EQ(counted, QStringLiteral("Se revisarán 100 carpetas con 200 PDF."));
    EXPECT_EQ(window->controller().folders().size(), 100u);
    // A count in the header, the clients in the list, folded.
    EXPECT_EQ(folder_header(*window).text(), QStringLiteral("✅ 100 CARPETAS CARGADAS"));
    const Model& model = window->check_model();
    auto& view = part<window::CheckView>(*window, "check_view");
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_FALSE(view.isExpanded(model.folder_index(0)));
    EXPECT_EQ(status(*window),
              QStringLiteral("✅ 200 PDF de 100 carpetas revisados, todo en orden. Listo para comenzar."));
    window->centralWidget()->layout()->activate();
    EXPECT_EQ(window->size(), size);
    expect_within_screen(*window);

    run_button(*window).click();
    wait_for_run(*window);
    QCoreApplication::processEvents();
    window->centralWidget()->layout()->activate();
    EXPECT_EQ(window->size(), size);
    expect_within_screen(*window);
    EXPECT_TRUE(result_row(*window).isVisible());
    // The box is short; the whole summary is in its details.
    ASSERT_EQ(services_.messages.size(), 1u);
    EXPECT_FALSE(services_.messages[0].text.contains(QLatin1Char('\n')));
    EXPECT_EQ(services_.messages[0].details, QString::fromStdString(run::run_summary(window->controller().outcomes())));
    for (std::size_t f = 0; f < model.folder_count(); ++f)
        EXPECT_EQ(model.folder_status(f), QStringLiteral("con éxito (Kestrova.xlsx)")) << f;
}

}  // namespace
}  // namespace dalmiro::testing
