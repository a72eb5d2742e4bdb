// The window's command line: --folder and --run, --help and --version, and
// the usage printed and the program ended on anything else, as dalmiro-cli does.

#include "window/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dalmiro::window::parse_window_arguments;

TEST(WindowCommandLine, TakesFoldersAndRunAndEndsAtOnceOnHelpVersionOrAnError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> folders;
        bool run;
        std::optional<int> exit;
        const char *out_starts, *err_has;
    };
    const Case cases[] = {
        {"nada", {}, {}, false, std::nullopt, "", ""},
        {"dos carpetas y --run",
         {"--folder", "a", "--run", "--folder", "b c"},
         {"a", "b c"},
         true,
         std::nullopt,
         "",
         ""},
        {"--folder=", {"--folder=/x/y"}, {"/x/y"}, false, std::nullopt, "", ""},
        {"--help", {"--help"}, {}, false, 0, "Uso: dalmiro [--folder CARPETA]... [--run]", ""},
        {"-h", {"-h"}, {}, false, 0, "Uso: dalmiro", ""},
        {"--version", {"--version"}, {}, false, 0, "dalmiro ", ""},
        {"opción desconocida", {"--bogus"}, {}, false, 2, "", "dalmiro: opción desconocida: --bogus\n"},
        {"argumento de más", {"carpeta"}, {}, false, 2, "", "dalmiro: argumento de más: carpeta\n"},
        {"--folder sin valor", {"--folder"}, {}, false, 2, "", "dalmiro: a una opción le falta su valor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_window_arguments(c.args);
        EXPECT_EQ(parsed.exit_status, c.exit);
        if (c.exit) {
            EXPECT_TRUE(parsed.out.starts_with(c.out_starts)) << parsed.out;
            EXPECT_NE(parsed.err.find(c.err_has), std::string::npos) << parsed.err;
            if (*c.exit == 2) {
                EXPECT_TRUE(parsed.err.starts_with("Uso: dalmiro [--folder CARPETA]... [--run]\n")) << parsed.err;
                EXPECT_TRUE(parsed.err.ends_with("Más información: dalmiro --help\n")) << parsed.err;
            }
            continue;
        }
        EXPECT_EQ(parsed.folders, c.folders);
        EXPECT_EQ(parsed.run, c.run);
    }
}

}  // namespace
