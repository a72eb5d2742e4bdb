// The processing run without a window: naming, listing, events and what a
// failure leaves on disk.

#include "recording_listener.hpp"
#include "run/folders.hpp"
#include "run/job.hpp"
#include "run/read_ahead.hpp"
#include "support/declarations.hpp"
#include "support/pdf_builder.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using dalmiro::testing::RecordingListener;
using dalmiro::testing::write_declaration;
using dalmiro::testing::write_file;

namespace {

// Runs `body`; a body still running after `limit` fails the test and ends
// the program at once. A deadlocked reading pool would otherwise hold the test
// until CTest's timeout, and its blocked threads cannot be cancelled.
template <class Body>
void within(std::chrono::seconds limit, const Body& body) {
    std::future<void> done = std::async(std::launch::async, body);
    if (done.wait_for(limit) == std::future_status::ready) return done.get();
    ADD_FAILURE() << "still running after " << limit.count() << " s: the readings deadlocked";
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
}

class EngineTest : public ::testing::Test {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-engine"};
    fs::path dir = temp_.path();
    std::string folder() const { return dir.string(); }

    std::vector<std::string> sheet_names(const fs::path& book) const {
        std::vector<std::string> names;
        for (const auto& s : dalmiro::workbook::load(book).sheets) names.push_back(s.name);
        return names;
    }
};

TEST_F(EngineTest, OutputNameIsTheFirstFreeOne) {
    struct Case {
        std::vector<std::string> present;
        std::string expected;
    };
    const std::vector<Case> cases{
        {{}, "Kestrova.xlsx"},
        {{"Kestrova.xlsx"}, "Kestrova_v1.xlsx"},
        {{"Kestrova.xlsx", "Kestrova_v2.xlsx"}, "Kestrova_v1.xlsx"},
        {{"Kestrova.xlsx", "Kestrova_v1.xlsx", "Kestrova_v2.xlsx"}, "Kestrova_v3.xlsx"},
        {{"Kestrova.xlsx/"}, "Kestrova_v1.xlsx"},  // a folder takes the name too
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& name : c.present) {
            if (name.ends_with('/'))
                fs::create_directory(dir / name.substr(0, name.size() - 1));
            else
                write_file(dir / name, "x");
        }
        EXPECT_EQ(dalmiro::run::free_workbook_path(folder(), "Kestrova"), (dir / c.expected).string());
    }
}

TEST_F(EngineTest, PdfListTakesAnyCaseAndNothingElse) {
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", ".hidden.pdf", "report.pdf.bak", "notes.txt", "pdf"})
        write_file(dir / name, "x");
    fs::create_directory(dir / "sub.pdf");
    fs::create_directory(dir / "other");
    const std::vector<std::string> names = dalmiro::run::list_pdfs(folder());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"a.pdf", "B.PDF", "c.Pdf", ".hidden.pdf", "sub.pdf"}));
}

TEST_F(EngineTest, FolderWithoutPdfWarnsAndWritesNothing) {
    write_file(dir / "report.pdf.bak", "x");
    RecordingListener listener;
    dalmiro::run::run_folder(folder(), listener);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"no_pdf No hay archivos PDF en la carpeta.", "reset"}));
    EXPECT_FALSE(fs::exists(dir / "Kestrova.xlsx"));
}

TEST_F(EngineTest, SuccessfulRunReportsProgressThenResultThenReveal) {
    const std::vector<std::string> periods{"202301", "202302", "202303", "202304"};
    for (const std::string& p : periods) write_declaration(dir / ("F29_" + p + ".pdf"), p);
    RecordingListener listener;
    dalmiro::run::run_folder(folder(), listener);

    ASSERT_EQ(listener.events.size(), 8u) << ::testing::PrintToString(listener.events);
    EXPECT_EQ(listener.fractions, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    const auto names = dalmiro::run::list_pdfs(folder());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(listener.events[i], "progress " + names[i]);
    EXPECT_EQ(listener.events[4], "line Cálculos v1.2.6 (003 con Remanente 504) actualizados en Excel.");
    EXPECT_EQ(listener.events[5], "finished Archivo generado: Kestrova.xlsx");
    EXPECT_EQ(listener.events[6], "workbook " + (dir / "Kestrova.xlsx").string());
    EXPECT_EQ(listener.events[7], "reset");

    const auto sheets = sheet_names(dir / "Kestrova.xlsx");
    ASSERT_EQ(sheets.size(), 5u);
    EXPECT_EQ(sheets.front(), "Detalle");

    // A second run on the same folder writes the next free name.
    RecordingListener again;
    dalmiro::run::run_folder(folder(), again);
    EXPECT_EQ(again.events[5], "finished Archivo generado: Kestrova_v1.xlsx");
}

// A failure in PDF k leaves exactly the sheets written before it; the
// message names the PDF; nothing after it runs.
TEST_F(EngineTest, FailureKeepsTheSheetsWrittenBefore) {
    for (std::size_t k : {0u, 2u}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 1; i <= 5; ++i)
            write_declaration(dir / ("F29_0" + std::to_string(i) + ".pdf"), "20230" + std::to_string(i));
        const std::vector<std::string> order = dalmiro::run::list_pdfs(folder());
        write_file(dir / order[k], "esto no es un PDF");

        RecordingListener listener;
        dalmiro::run::run_folder(folder(), listener);
        ASSERT_EQ(listener.events.size(), k + 3) << ::testing::PrintToString(listener.events);
        EXPECT_EQ(listener.fractions.back(), static_cast<double>(k + 1) / 5.0);
        EXPECT_TRUE(listener.events[k + 1].starts_with("error Error: Fallo en proceso: Fallo en " + order[k] + ": "))
            << listener.events[k + 1];
        EXPECT_EQ(listener.events.back(), "reset");
        if (k == 0) {
            EXPECT_FALSE(fs::exists(dir / "Kestrova.xlsx"));
        } else {
            EXPECT_EQ(sheet_names(dir / "Kestrova.xlsx").size(), k);
        }
    }
}

// Read ahead on several threads, written in listing order: when a progress
// event comes, the workbook on disk holds exactly the sheets of the PDFs
// listed before; the first failing PDF in listing order ends the run, even
// when a later one fails too and may be read first.
TEST_F(EngineTest, ReadAheadKeepsTheListingOrder) {
    struct SnapshotListener : RecordingListener {
        fs::path book;
        std::vector<std::vector<std::string>> sheets_at_progress;
        void on_progress(std::size_t folder, const std::string& file, double valor) override {
            RecordingListener::on_progress(folder, file, valor);
            std::vector<std::string> names;
            if (fs::exists(book))
                for (const auto& s : dalmiro::workbook::load(book).sheets) names.push_back(s.name);
            sheets_at_progress.push_back(names);
        }
    };
    struct Case {
        unsigned threads;
        std::vector<std::size_t> broken;  // positions in listing order
    };
    for (const Case& c : {Case{1, {6}}, Case{4, {6}}, Case{4, {6, 9}}, Case{3, {}}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads");
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 1; i <= 12; ++i) {
            char period[8];
            std::snprintf(period, sizeof period, "2023%02d", i);
            write_declaration(dir / ("F29_" + std::string(period) + ".pdf"), period);
        }
        const std::vector<std::string> order = dalmiro::run::list_pdfs(folder());
        for (std::size_t k : c.broken) write_file(dir / order[k], "esto no es un PDF");

        SnapshotListener listener;
        listener.book = dir / "Kestrova.xlsx";
        within(std::chrono::seconds(30), [&] { dalmiro::run::run_folder(folder(), listener, {.threads = c.threads}); });

        const std::size_t stop = c.broken.empty() ? order.size() : c.broken.front();
        std::vector<std::string> written;
        for (std::size_t i = 0; i < std::min(stop + 1, order.size()); ++i) {
            EXPECT_EQ(listener.events[i], "progress " + order[i]);
            EXPECT_EQ(listener.sheets_at_progress[i], written) << "before " << order[i];
            // Each sheet goes at its period's place: the workbook's sheets
            // stand in calendar order whatever the listing order.
            const std::string added = order[i].substr(4, 6);
            written.insert(std::upper_bound(written.begin(), written.end(), added), added);
        }
        if (c.broken.empty()) {
            EXPECT_EQ(listener.events[order.size() + 1], "finished Archivo generado: Kestrova.xlsx");
            continue;
        }
        ASSERT_EQ(listener.events.size(), stop + 3) << ::testing::PrintToString(listener.events);
        EXPECT_TRUE(
            listener.events[stop + 1].starts_with("error Error: Fallo en proceso: Fallo en " + order[stop] + ": "))
            << listener.events[stop + 1];
        written.erase(std::find(written.begin(), written.end(), order[stop].substr(4, 6)));
        EXPECT_EQ(sheet_names(dir / "Kestrova.xlsx"), written);
    }
}

// Taken in turn, the readings come in listing order, each the one of its own
// file, whatever the number of readers and how far they may read ahead, also
// when a reading fails; a pool that deadlocks fails within seconds.
TEST_F(EngineTest, ReadAheadHandsOverEveryReadingInTurn) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 9; ++i) {
        char period[8];
        std::snprintf(period, sizeof period, "2023%02d", i);
        paths.push_back((dir / ("F29_" + std::string(period) + ".pdf")).string());
        if (i == 5)
            write_file(paths.back(), "esto no es un PDF");
        else
            write_declaration(paths.back(), period);
    }
    struct Case {
        unsigned threads;
        std::size_t max_ahead;
    };
    for (const Case& c :
         {Case{0, 1}, Case{1, 4}, Case{2, 1}, Case{4, 1}, Case{4, 2}, Case{4, 8}, Case{16, 3}, Case{3, 100}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.max_ahead << " ahead");
        within(std::chrono::seconds(20), [&] {
            dalmiro::run::ReadAhead readings(paths, c.threads, c.max_ahead);
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const dalmiro::f29::Document d = readings.take(i);
                if (i == 4) {
                    EXPECT_TRUE(d.declarations.empty());
                    continue;
                }
                ASSERT_EQ(d.declarations.size(), 1u) << paths[i];
                ASSERT_TRUE(d.declarations[0].identity) << paths[i];
                EXPECT_EQ(d.declarations[0].identity->periodo, fs::path(paths[i]).stem().string().substr(4, 6));
            }
        });
    }
    // Given up before all are taken, the readers stop without a hang.
    within(std::chrono::seconds(20), [&] {
        dalmiro::run::ReadAhead readings(paths, 4, 2);
        EXPECT_EQ(readings.take(0).declarations.size(), 1u);
    });
}

// However fast the readers and however slow the taker, the readings started
// beyond the one being taken never exceed the bound: memory stays bounded.
TEST_F(EngineTest, ReadAheadNeverRunsPastItsBound) {
    const std::vector<std::string> paths(40, "x.pdf");
    for (const std::size_t max_ahead : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
        SCOPED_TRACE(max_ahead);
        std::mutex mutex;
        std::size_t started = 0, taken = 0, most_ahead = 0;
        within(std::chrono::seconds(20), [&] {
            dalmiro::run::ReadAhead readings(paths, 6, max_ahead, [&](const std::string&) {
                const std::lock_guard lock(mutex);
                most_ahead = std::max(most_ahead, ++started - taken);
                return dalmiro::f29::Document{};
            });
            for (std::size_t i = 0; i < paths.size(); ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                {
                    const std::lock_guard lock(mutex);
                    taken = i + 1;  // the one being taken counts as taken
                }
                readings.take(i);
            }
        });
        EXPECT_LE(most_ahead, max_ahead);
        EXPECT_EQ(started, paths.size());
    }
}

// What a folder must not mix ends the run at the declaration that mixes it,
// with a message naming the files involved: the window shows it too.
// Both halves of the page declare code 538, with different amounts. The
// right half is read first: the Detalle takes its amount, and the period
// sheet lists it before the left half's.
TEST_F(EngineTest, TheRightHalfComesBeforeTheLeft) {
    write_declaration(dir / "F29_202301.pdf", "202301",
                      {{"538", "Total IVA DF", "1.000"}, {"020", "Exportaciones", "7"}},
                      {{"538", "Total IVA DF", "2.000"}, {"020", "Exportaciones", "9"}});
    RecordingListener listener;
    dalmiro::run::run_folder(folder(), listener);
    const dalmiro::workbook::Workbook book = dalmiro::workbook::load(dir / "Kestrova.xlsx");

    const dalmiro::workbook::Sheet* detalle = book.find("Detalle");
    ASSERT_NE(detalle, nullptr) << ::testing::PrintToString(listener.events);
    std::map<std::string, double> first_row;  // code -> amount of the period's row
    for (int col = 0; col < detalle->col_count(0); ++col) {
        const dalmiro::workbook::Cell* code = detalle->find(0, col);
        const dalmiro::workbook::Cell* amount = detalle->find(2, col);
        if (code && amount && amount->kind == dalmiro::workbook::Cell::Kind::number)
            first_row[code->text] = amount->number;
    }
    EXPECT_EQ(first_row["538"], 1000);
    EXPECT_EQ(first_row["020"], 7);

    const dalmiro::workbook::Sheet* period = book.find("202301");
    ASSERT_NE(period, nullptr);
    std::vector<std::string> amounts_538;
    for (int row = 1; row < period->row_count(); ++row) {
        const dalmiro::workbook::Cell* code = period->find(row, 0);
        if (code && *code == dalmiro::workbook::Cell::num(538)) amounts_538.push_back(period->find(row, 1)->text);
    }
    EXPECT_EQ(amounts_538, (std::vector<std::string>{"1.000", "2.000"}));
}

TEST_F(EngineTest, AFolderOfOneTaxpayerAndOneDeclarationPerPeriod) {
    struct Case {
        std::string second_period, second_rut;
        std::string message;  // {1}: the first file in listing order, {2}: the second
    };
    const std::vector<Case> cases{
        {"202305", "76.543.210-K",
         "Fallo en {2}: El período 202305 ya lo declara {1} (folio 9123456701); este archivo tiene el folio "
         "9123456799, el mayor de los dos: suele ser la rectificatoria. Deje en la carpeta solo una de las dos."},
        // One file of each RUT: no majority, and the message says so.
        {"202306", "78.204.915-2",
         "Fallo en {2}: Es del RUT 78.204.915-2, y la carpeta tiene tantos archivos de ese RUT como de 76.543.210-K: "
         "una carpeta debe tener las declaraciones de un solo contribuyente. Deje en ella solo las de uno."},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_file(dir / "a.pdf", "");
        write_file(dir / "b.pdf", "");
        const std::vector<std::string> order = dalmiro::run::list_pdfs(folder());
        write_declaration(dir / order[0], "202305");
        write_declaration(dir / order[1], c.second_period, {}, {}, "9123456799", c.second_rut);

        RecordingListener listener;
        dalmiro::run::run_folder(folder(), listener);
        std::string message = c.message;
        for (const auto& [mark, name] : {std::pair{"{1}", order[0]}, std::pair{"{2}", order[1]}})
            for (std::size_t at; (at = message.find(mark)) != std::string::npos;) message.replace(at, 3, name);
        EXPECT_EQ(listener.events, (std::vector<std::string>{"progress " + order[0], "progress " + order[1],
                                                             "error Error: Fallo en proceso: " + message, "reset"}));
        EXPECT_EQ(sheet_names(dir / "Kestrova.xlsx"), std::vector<std::string>{"202305"});
    }
}

TEST_F(EngineTest, MissingFolderIsAnErrorNotACrash) {
    RecordingListener listener;
    dalmiro::run::run_folder((dir / "no-existe").string(), listener);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_TRUE(listener.events[0].starts_with("error Error: Fallo en proceso: ")) << listener.events[0];
    EXPECT_EQ(listener.events[1], "reset");
}

}  // namespace
