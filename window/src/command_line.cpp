/*
 * Turns the window's arguments into a WindowArguments, printing nothing and never ending the
 * program itself. Help, version and usage errors come back as text with an exit status for the
 * caller to act on. CLI11 does the parsing, and what it leaves unrecognised is then worded in
 * Spanish here.
 */
#include "window/command_line.hpp"

#include <CLI/CLI.hpp>

#ifndef DALMIRO_VERSION
#define DALMIRO_VERSION "0"
#endif

namespace dalmiro::window {
namespace {

constexpr const char* kProgram = "dalmiro";

std::string usage_lines() {
    return std::string("Uso: ") + kProgram + " [--folder CARPETA]... [--run]\n     " + kProgram +
           " --help | --version\n";
}

// CLI11's help in Spanish, the usage lines written out first.
class SpanishFormatter final : public CLI::Formatter {
public:
    SpanishFormatter() { label("Usage", "Uso"); }
    std::string make_usage(const CLI::App* app, std::string) const override {
        return usage_lines() + "\n" + app->get_description() + "\n";
    }
    // Empty because make_usage already writes the description, which would otherwise appear twice
    // in the help.
    std::string make_description(const CLI::App*) const override { return {}; }
};

// What is wrong with the arguments, in Spanish, or nothing.
std::string usage_problem(const CLI::App& app) {
    const std::vector<std::string> extras = app.remaining(true);
    if (extras.empty()) return {};
    const std::string& first = extras.front();
    // Only the first leftover is named: "--foo" is reported as an unknown option, "foo" as an
    // extra argument.
    return first.starts_with('-') ? "opción desconocida: " + first : "argumento de más: " + first;
}

}  // namespace

WindowArguments parse_window_arguments(const std::vector<std::string>& args) {
    WindowArguments parsed;
    CLI::App app("La ventana de Dalmiro: resume en un libro Excel las declaraciones F29 (PDF) de cada carpeta.",
                 kProgram);
    app.formatter(std::make_shared<SpanishFormatter>());
    app.option_defaults()->group("Opciones");
    app.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
    app.set_version_flag("--version", std::string(kProgram) + " " + DALMIRO_VERSION, "Muestra la versión y termina");
    app.allow_windows_style_options(false);
    // Keeps CLI11 from throwing its own English error for unknown arguments; they stay in the app
    // for usage_problem to find.
    app.allow_extras();
    // Each --folder takes one value and repeats add up: "--folder A --folder B" gives A and B,
    // while "--folder A B" leaves B over as an extra argument.
    app.add_option("--folder", parsed.folders, "Elige CARPETA al abrirse la ventana (puede repetirse)")
        ->type_name("CARPETA")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("--run", parsed.run, "Procesa las carpetas cuando la revisión no encuentra problemas");
    std::string problem;
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
        app.parse(reversed);
        problem = usage_problem(app);
    } catch (const CLI::CallForHelp&) {
        // CLI11 signals help and version by throwing types derived from ParseError, so their
        // handlers have to come before the general one.
        parsed.exit_status = 0;
        parsed.out = app.help();
        return parsed;
    } catch (const CLI::CallForVersion& e) {
        parsed.exit_status = 0;
        parsed.out = std::string(e.what()) + "\n";
        return parsed;
    } catch (const CLI::ArgumentMismatch&) {
        problem = "a una opción le falta su valor";
    } catch (const CLI::ParseError& e) {
        problem = std::string("argumentos no válidos (") + e.what() + ")";
    }
    if (!problem.empty()) {
        // folders and run may already be filled by now, so the exit status has to be looked at
        // before they are used.
        parsed.exit_status = 2;
        parsed.err = usage_lines() + kProgram + ": " + problem + "\nMás información: " + kProgram + " --help\n";
    }
    return parsed;
}

}  // namespace dalmiro::window
