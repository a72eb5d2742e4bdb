// dalmiro-cli: the processing run and the PDF reader without a window. The
// commands live in CommandLine (command_line.hpp); `dalmiro-cli --help`
// lists them.

#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "app/command_line.hpp"
#include "app/engine.hpp"

namespace {

// Columns of the terminal on standard error; 80 when it cannot be told.
int terminal_width() {
#if !defined(_WIN32)
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

}  // namespace

int main(int argc, char** argv) {
    dalmiro::preparar_proceso();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool bar = isatty(fileno(stderr)) != 0;
    const dalmiro::cli::Terminal terminal{std::cout, std::cerr, bar, bar ? terminal_width() : 80};
    return dalmiro::cli::CommandLine().run(args, terminal);
}
