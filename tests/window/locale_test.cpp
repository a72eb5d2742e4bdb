// A whole run from the window with es_CL.UTF-8 in the environment (set by the
// test's registration): numbers stay in the C locale and the sample year of
// declarations gives its workbook, its message and its reveal.

#include "support/fixtures.hpp"
#include "window_test_support.hpp"

#include <clocale>
#include <cstdio>
#include <set>
#include <string>

namespace dalmiro::testing {
namespace {

TEST_F(WindowTest, WholeRunUnderChileanSpanish) {
#ifdef _WIN32
    GTEST_SKIP() << "the locale is given through LC_ALL and LANG, which Windows' C runtime does not read";
#endif
    ASSERT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("es_CL"), std::string::npos)
        << "the es_CL.UTF-8 locale is not installed";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char number[16];
    std::snprintf(number, sizeof number, "%.2f", 1234.5);
    EXPECT_STREQ(number, "1234.50");

    const fs::path folder = root_ / "año 2022";
    fs::create_directories(folder);
    std::set<QString> pdfs;
    for (const auto& entry : fs::directory_iterator(dalmiro::testing::fixtures_dir() / "cases" / "year_reportlab")) {
        fs::copy_file(entry.path(), folder / entry.path().filename());
        pdfs.insert(QStringLiteral("Procesando: ") + q(entry.path().filename()));
    }
    ASSERT_EQ(pdfs.size(), 4u);

    auto window = main_screen();
    choose(*window, folder);
    // The progress the UI thread shows comes in batches: at most one line per PDF, in order.
    std::vector<std::pair<QString, double>> progress;
    QObject::connect(
        &window->controller(), &window::Controller::progress, &window->controller(), [&](const window::JobProgress& p) {
            if (window->controller().running())
                progress.emplace_back(QStringLiteral("Procesando: ") + QString::fromStdString(p.file), p.fraction);
        });

    for (const char* name : {"Kestrova.xlsx", "Kestrova_v1.xlsx"}) {
        SCOPED_TRACE(name);
        progress.clear();
        services_.messages.clear();
        services_.revealed.clear();
        run_button(*window).click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !services_.revealed.empty(); }, 60000));
        ASSERT_GE(progress.size(), 1u);
        ASSERT_LE(progress.size(), 4u);
        for (std::size_t i = 0; i < progress.size(); ++i) {
            EXPECT_TRUE(pdfs.count(progress[i].first)) << progress[i].first.toStdString();
            if (i > 0) {
                EXPECT_GT(progress[i].second, progress[i - 1].second);
            }
        }
        EXPECT_EQ(progress.back().second, 1.0);
        EXPECT_EQ(services_.message_lines(),
                  std::vector<QString>{QStringLiteral("Éxito | Archivo generado: ") + QString::fromLatin1(name)});
        EXPECT_EQ(services_.revealed, std::vector<std::string>{text::utf8_from_path(folder / name)});
        EXPECT_GT(fs::file_size(folder / name), 0u);
        EXPECT_TRUE(run_button(*window).isEnabled());
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }
}

}  // namespace
}  // namespace dalmiro::testing
