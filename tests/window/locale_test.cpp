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
    std::vector<std::pair<QString, double>> progress;
    QObject::connect(window->p_bar, &QProgressBar::valueChanged, window->p_bar,
                     [&] { progress.emplace_back(window->progress_label->text(), window->progress_fraction()); });
    std::vector<QString> messages;
    window->set_message_function([&](window::MessageKind, const QString& title, const QString& text) {
        messages.push_back(title + QStringLiteral(" | ") + text);
    });
    std::vector<std::string> revealed;
    window->set_reveal([&](const std::string& path) { revealed.push_back(path); });

    for (const char* name : {"Kestrova.xlsx", "Kestrova_v1.xlsx"}) {
        SCOPED_TRACE(name);
        progress.clear();
        messages.clear();
        revealed.clear();
        window->btn_run->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.empty(); }, 60000));
        ASSERT_EQ(progress.size(), 4u);
        std::set<QString> seen;
        for (std::size_t i = 0; i < progress.size(); ++i) {
            seen.insert(progress[i].first);
            EXPECT_EQ(progress[i].second, static_cast<double>(i + 1) / 4.0);
        }
        EXPECT_EQ(seen, pdfs);
        EXPECT_EQ(messages,
                  std::vector<QString>{QStringLiteral("Éxito | Archivo generado: ") + QString::fromLatin1(name)});
        EXPECT_EQ(revealed, std::vector<std::string>{text::utf8_from_path(folder / name)});
        EXPECT_GT(fs::file_size(folder / name), 0u);
        EXPECT_TRUE(window->btn_run->isEnabled());
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }
}

}  // namespace
}  // namespace dalmiro::testing
