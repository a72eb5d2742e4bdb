// The command line's parsing and its terminal output, driven in the test's
// own process.

#include "cli/command_line.hpp"
#include "cli/console.hpp"
#include "support/declarations.hpp"
#include "support/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using dalmiro::cli::CommandLine;
using dalmiro::cli::Console;
using dalmiro::cli::GroupedOutput;
using dalmiro::cli::Stream;

namespace {

// These tests run the command line and the console in-process and compare exact text, catching
// both streams in string streams instead of starting a program. The command line tests go through
// run, which hands back the exit status with everything written to each stream. The console tests
// drive a Console directly: a total is set first, then advance and print alternate and finish
// closes the sequence, so that the order of bar and lines can be checked byte by byte. Grouped
// output is tested on top of a Console without a bar.
struct CliResult {
    int status;
    std::string out, err;
};

CliResult run(const CommandLine& command_line, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = command_line.run(args, {out, err});
    return {status, out.str(), err.str()};
}

// Help and version on standard output with status 0; every usage error on
// standard error with status 2, the usage first and the command's own.
TEST(CommandLineTest, HelpVersionAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        // Both are prefixes, and an empty one matches any text, so a row fills in only the stream
        // it is about.
        std::string out_start, err_start;
        std::string err_has;
    };
    const std::string usage_all =
        "Uso: dalmiro-cli run [--latest-amendment] [--accept-ocr] [-j N] CARPETA...\n     dalmiro-cli check";
    // The general usage begins with this same line. The run --help row tells the two apart by the
    // blank line and the description that follow it.
    const std::string usage_run = "Uso: dalmiro-cli run [--latest-amendment] [--accept-ocr] [-j N] CARPETA...\n";
    const std::vector<Case> cases{
        {{"--help"}, 0, usage_all, "", ""},
        {{"run", "--help"}, 0, usage_run + "\nEscribe en cada CARPETA", "", ""},
        {{"export", "-h"}, 0, "Uso: dalmiro-cli export [-o ARCHIVO.csv] [--json] [-j N] CARPETA...\n", "", ""},
        {{"--version"}, 0, "dalmiro-cli ", "", ""},
        {{}, 2, "", usage_all, "dalmiro-cli: falta el comando\n"},
        {{"otra", "cosa"}, 2, "", usage_all, "dalmiro-cli: comando desconocido: otra\n"},
        {{"run"}, 2, "", usage_run, "dalmiro-cli run: falta CARPETA\nMás información: dalmiro-cli run --help\n"},
        {{"run", "-j", "0", "x"}, 2, "", usage_run, "se espera un número de hilos entre 1 y 256, no «0»"},
        {{"run", "-j", "dos", "x"}, 2, "", usage_run, "no «dos»"},
        {{"run", "x", "-j"}, 2, "", usage_run, "dalmiro-cli run: a una opción le falta su valor\n"},
        {{"run", "--json", "x"}, 2, "", usage_run, "dalmiro-cli run: opción desconocida: --json\n"},
        {{"inspect", "a.pdf", "b.pdf"}, 2, "", "Uso: dalmiro-cli inspect ARCHIVO.pdf\n", "argumento de más: b.pdf\n"},
        // Two runs of one folder at once would write one workbook.
        {{"run", ".", "./"}, 2, "", usage_run, "dalmiro-cli run: la carpeta ./ está más de una vez\n"},
    };
    // Running does not change the object, so one const instance serves all the rows.
    const CommandLine command_line;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult r = run(command_line, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.starts_with(c.out_start)) << r.out;
        EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
        // Searching for an empty string finds it at position 0, so rows without an expected
        // fragment pass here.
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
}

// A command that prints a JSON document takes one line to add; its help,
// its usage and its exit status come with it.
TEST(CommandLineTest, OneMoreJsonCommand) {
    CommandLine command_line;
    command_line.add_json_command("pages", "Cuenta las páginas de un PDF.", [](const std::string& file) {
        return nlohmann::ordered_json{{"file", file}, {"pages", 1}};
    });
    // The handler succeeds in building its document, but the true passed along with it makes the
    // command end with status 1.
    command_line.add_json_command("broken", "Siempre falla.", [](const std::string& file) {
        return dalmiro::cli::JsonDocument({{"file", file}}, true);
    });

    const CliResult pages = run(command_line, {"pages", "a.pdf"});
    EXPECT_EQ(pages.status, 0);
    // Parsing the output before comparing keeps the test independent of spacing and indentation.
    EXPECT_EQ(nlohmann::ordered_json::parse(pages.out), (nlohmann::ordered_json{{"file", "a.pdf"}, {"pages", 1}}));
    EXPECT_EQ(run(command_line, {"broken", "a.pdf"}).status, 1);
    // The five spaces are the width of "Uso: ": in the general help the new command is a
    // continuation line, while its own help opens with "Uso: ".
    EXPECT_NE(run(command_line, {"--help"}).out.find("     dalmiro-cli pages ARCHIVO.pdf\n"), std::string::npos);
    EXPECT_TRUE(run(command_line, {"pages", "--help"}).out.starts_with("Uso: dalmiro-cli pages ARCHIVO.pdf\n"));
    EXPECT_EQ(run(command_line, {"pages"}).status, 2);
}

// -j is taken, and a run with one reader writes what a run with several does.
TEST(CommandLineTest, ThreadsOption) {
    const dalmiro::testing::TempDir temp("dalmiro-jobs");
    const fs::path& dir = temp.path();
    for (const char* period : {"202301", "202302", "202303"})
        dalmiro::testing::write_declaration(dir / (std::string(period) + ".pdf"), period);
    const CommandLine command_line;
    // Both runs use the same folder, so the order matters: the run with 1 takes Kestrova.xlsx, and
    // the run with 3 finds that name in use and writes Kestrova_v1.xlsx.
    for (const char* jobs : {"1", "3"}) {
        const CliResult r = run(command_line, {"run", "--jobs", jobs, dir.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with(
            "Archivo generado: " + std::string(jobs[0] == '1' ? "Kestrova.xlsx" : "Kestrova_v1.xlsx") + "\n"))
            << r.out;
    }
}

// On a terminal the bar is cleared before every line and drawn again below
// it: standard output and standard error go to the same screen here.
TEST(ConsoleTest, LinesNeverRunIntoTheBar) {
    std::ostringstream screen;
    Console console(screen, screen, true, 80);
    console.set_total(2);
    console.advance("escala_34623_199106.pdf");
    console.print(Stream::out, "Procesando: escala_34623_199106.pdf\n");
    console.advance("b.pdf");
    console.print(Stream::err, "Fallo en proceso: b.pdf\n");
    console.finish();

    const std::string bar1 = Console::bar_text(1, 2, "escala_34623_199106.pdf", 80);
    const std::string bar2 = Console::bar_text(2, 2, "b.pdf", 80);
    // The other expectations are built with bar_text itself, so this literal pins its format: 1 of
    // 2 fills 15 of the 30 cells.
    EXPECT_EQ(bar1, "[###############---------------] 1/2 escala_34623_199106.pdf");
    // Clearing is a return, one space per column and another return. UTF-8 continuation bytes
    // (10xxxxxx) are not counted, as a character of several bytes takes one column here.
    const auto clear = [](const std::string& bar) {
        return "\r" +
               std::string(
                   static_cast<std::size_t>(std::count_if(
                       bar.begin(), bar.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })),
                   ' ') +
               "\r";
    };
    // Each print clears the bar, writes its line and redraws the same bar; advance clears the old
    // bar before drawing the new one. finish clears the last bar and leaves nothing in its place.
    EXPECT_EQ(screen.str(), bar1 + clear(bar1) + "Procesando: escala_34623_199106.pdf\n" + bar1 + clear(bar1) + bar2 +
                                clear(bar2) + "Fallo en proceso: b.pdf\n" + bar2 + clear(bar2));

    // Without a terminal: the lines alone.
    std::ostringstream out, err;
    Console plain(out, err, false);
    plain.set_total(1);
    plain.advance("a.pdf");
    plain.print(Stream::out, "Procesando: a.pdf\n");
    plain.finish();
    EXPECT_EQ(out.str(), "Procesando: a.pdf\n");
    EXPECT_EQ(err.str(), "");
}

TEST(ConsoleTest, BarFitsTheTerminal) {
    // The accented letter takes two bytes, so counting bytes instead of columns would give a
    // different length.
    const std::string name = "declaración_de_un_nombre_muy_largo_para_la_terminal_2023_05.pdf";
    const std::string bar = Console::bar_text(3, 40, name, 50);
    std::size_t columns = 0;
    for (char c : bar) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // One column less than the 50 given.
    EXPECT_EQ(columns, 49u);
    // 3 of 40 is 2.25 of 30 cells, drawn as 2. Cells, brackets, count and spaces take 38 columns,
    // which leaves 11: the ellipsis and the last 10 characters of the name. The name is cut at its
    // front, so its ending stays visible.
    EXPECT_TRUE(bar.starts_with("[##----------------------------] 3/40 …")) << bar;
    EXPECT_TRUE(bar.ends_with("_05.pdf")) << bar;
}

// Lines of later folders wait for the earlier ones, whatever order they
// come in.
TEST(ConsoleTest, GroupsStayTogetherInOrder) {
    std::ostringstream out, err;
    Console console(out, err, false);
    GroupedOutput groups(console, 3);
    // Group 0 is the current one, so this line is held back while those of group 0 go straight
    // out.
    groups.print(2, Stream::out, "c1\n");
    groups.print(0, Stream::out, "a1\n");
    groups.print(1, Stream::out, "b1\n");
    // Finishing a later group early releases nothing: c1 still waits for groups 0 and 1.
    groups.finish(2);
    groups.print(0, Stream::out, "a2\n");
    EXPECT_EQ(out.str(), "a1\na2\n");
    // Group 1 becomes current: its held b1 comes out now, and b2 is then written at once.
    groups.finish(0);
    EXPECT_EQ(out.str(), "a1\na2\nb1\n");
    groups.print(1, Stream::out, "b2\n");
    // Group 2 finished long before, and its held line comes out as soon as its turn arrives.
    groups.finish(1);
    EXPECT_EQ(out.str(), "a1\na2\nb1\nb2\nc1\n");
}

}  // namespace
