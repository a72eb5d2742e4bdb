/*
 * Turns a list of arguments into one command's exit status. Commands on folders are fixed in a
 * table; commands on one PDF are registered by the constructor as functions that return JSON. run
 * builds a fresh CLI11 parser from both kinds on each call, pairs each subcommand with a closure,
 * parses, refuses leftovers and then calls the closure of the parsed one. Failures in parsing or
 * in the command travel as exceptions to the handlers at the end of run, where usage errors get
 * usage lines and other errors just their message.
 */
#include "cli/command_line.hpp"

#include "cli/commands.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <ostream>

#ifndef DALMIRO_VERSION
#define DALMIRO_VERSION "0"
#endif

namespace dalmiro::cli {
namespace {

constexpr const char* kProgram = "dalmiro-cli";
constexpr unsigned kMaxThreads = 256;

// A command that works on folders: its options and what runs it.
struct FolderCommand {
    const char* name;
    const char* help;
    const char* arguments;  // the usage line after the command's name
    // Each true flag makes run add the matching option. The arguments text is written by hand, so
    // a change here needs the same change there.
    bool latest_amendment, accept_ocr, json, output;
    int (*action)(const FolderArgs&, const Terminal&);
};

constexpr FolderCommand kFolderCommands[] = {
    {"run", "Escribe en cada CARPETA el libro Kestrova.xlsx de sus PDF (varias carpetas a la vez).",
     "[--latest-amendment] [--accept-ocr] [-j N] CARPETA...", true, true, false, false, run_folders},
    {"check", "Revisa cada PDF de cada CARPETA como lo leería run, sin escribir nada.",
     "[--latest-amendment] [--accept-ocr] [--json] [-j N] CARPETA...", true, true, true, false, check_folders},
    {"export", "Todas las filas de código de todas las declaraciones, en CSV (o JSON por línea).",
     "[-o ARCHIVO.csv] [--json] [-j N] CARPETA...", false, false, true, true, export_folders},
};

// CLI11's help in Spanish: its labels translated, and the usage lines
// written out, one per command.
class SpanishFormatter final : public CLI::Formatter {
public:
    SpanishFormatter() {
        label("Usage", "Uso");
        label("Positionals", "Argumentos");
        label("REQUIRED", "(obligatorio)");
        label("TEXT", "TEXTO");
    }
    // Keyed by the parser's address, so an App must stay where it is once its entry is made.
    std::map<const CLI::App*, std::string> usages;

    // The usage lines come first, then what the command does.
    std::string make_usage(const CLI::App* app, std::string) const override {
        const auto it = usages.find(app);
        return (it == usages.end() ? std::string() : it->second) + "\n" + app->get_description() + "\n";
    }
    // Empty because make_usage already prints the description; otherwise the help would show it
    // twice.
    std::string make_description(const CLI::App*) const override { return {}; }
};

// "Uso: dalmiro-cli ..." for one command, or for all of them.
std::string usage_lines(const std::vector<std::string>& synopses) {
    std::string text;
    // Later lines are indented by five blanks, the width of "Uso: ", so the program names line up.
    for (std::size_t i = 0; i < synopses.size(); ++i)
        text += std::string(i == 0 ? "Uso: " : "     ") + kProgram + " " + synopses[i] + "\n";
    return text;
}

CLI::Validator thread_count() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            // The length is checked before std::stoul, which therefore sees four digits at most
            // and cannot overflow. "8" and "0256" pass; "0", "257", "-1" and "00008" are refused.
            const bool digits = !value.empty() && value.size() < 5 &&
                                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digits && std::stoul(value) >= 1 && std::stoul(value) <= kMaxThreads) return {};
            return "se espera un número de hilos entre 1 y " + std::to_string(kMaxThreads) + ", no «" + value + "»";
        },
        "");
}

// Arguments left over once the command line is parsed.
void refuse_extras(const CLI::App& app, const std::string& command) {
    // The parsers allow extras, so CLI11 does not complain about them itself; true also collects
    // those left in the subcommands. Without a command, "foo" is an unknown command, while the
    // b.pdf of "inspect a.pdf b.pdf" is one argument too many.
    const std::vector<std::string> extras = app.remaining(true);
    if (extras.empty()) return;
    const std::string& first = extras.front();
    if (first.starts_with('-')) throw UsageError("opción desconocida: " + first, command);
    if (command.empty()) throw UsageError("comando desconocido: " + first);
    throw UsageError("argumento de más: " + first, command);
}

// CLI11's own failures, worded in Spanish.
UsageError usage_error(const CLI::ParseError& e, const std::string& command) {
    // The error's class picks the wording: "-j 0" fails thread_count and is an invalid value,
    // while a "-j" with nothing after it lacks one.
    if (dynamic_cast<const CLI::ValidationError*>(&e) || dynamic_cast<const CLI::ConversionError*>(&e))
        return UsageError(std::string("valor no válido: ") + e.what(), command);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return UsageError("a una opción le falta su valor", command);
    return UsageError(std::string("argumentos no válidos (") + e.what() + ")", command);
}

}  // namespace

CommandLine::CommandLine(std::string tessdata_dir) : tessdata_dir_(std::move(tessdata_dir)) {
    // The closure keeps its own copy of the string, taken from the member because the parameter
    // has been moved from by now. It holds no pointer to this object, so it does not depend on
    // where the CommandLine lives.
    add_json_command("inspect",
                     "Muestra en JSON lo que se lee de un PDF: folio, RUT, período y las filas de cada mitad.",
                     [tessdata = tessdata_dir_](const std::string& pdf) { return inspect_pdf(pdf, tessdata); });
    add_json_command("tables", "Muestra en JSON cada tabla con reglas de cada página completa de un PDF.",
                     page_tables_pdf);
}

void CommandLine::add_json_command(std::string name, std::string help, JsonCommand describe) {
    file_commands_.push_back({std::move(name), std::move(help), std::move(describe)});
}

int CommandLine::run(const std::vector<std::string>& args, const Terminal& terminal) const {
    // Each synopsis is kept twice: by name for one command's usage, and in order for the full
    // list.
    std::map<std::string, std::string> synopses;  // by command name
    std::vector<std::string> all_synopses;
    for (const FolderCommand& c : kFolderCommands)
        all_synopses.push_back(synopses[c.name] = std::string(c.name) + " " + c.arguments);
    for (const FileCommand& c : file_commands_) all_synopses.push_back(synopses[c.name] = c.name + " ARCHIVO.pdf");
    all_synopses.push_back("--help | --version");

    auto formatter = std::make_shared<SpanishFormatter>();
    CLI::App app("Resume en un libro Excel las declaraciones F29 (PDF) de una carpeta.", kProgram);
    app.formatter(formatter);
    app.option_defaults()->group("Opciones");
    app.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
    app.set_version_flag("--version", std::string(kProgram) + " " + DALMIRO_VERSION, "Muestra la versión y termina");
    app.allow_extras();
    // Options are -x and --xx on every system: CLI11 would also read "/x" as
    // one on Windows, so that a folder given as "/datos/F29" became an option.
    // Inherited by the commands added below.
    app.allow_windows_style_options(false);
    formatter->usages[&app] = usage_lines(all_synopses);

    // One set of values shared by the folder commands: CLI11 writes into it through references
    // while parsing, and the closures read it afterwards. It has to outlive both, so it is
    // declared before them.
    FolderArgs folder_args;
    folder_args.tessdata_dir = tessdata_dir_;
    std::string file;
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    auto add_command = [&](const std::string& name, const std::string& help) {
        CLI::App* sub = app.add_subcommand(name, help);
        sub->group("Comandos");
        sub->allow_extras();
        if (CLI::Option* help_flag = sub->get_help_ptr()) help_flag->group("Opciones");
        formatter->usages[sub] = usage_lines({synopses.at(name)});
        return sub;
    };
    for (const FolderCommand& c : kFolderCommands) {
        CLI::App* sub = add_command(c.name, c.help);
        sub->add_option("CARPETA", folder_args.folders, "Carpetas con los PDF de las declaraciones")->type_name("");
        if (c.latest_amendment)
            sub->add_flag("--latest-amendment", folder_args.latest_amendment,
                          "De las declaraciones de un mismo RUT y período, usa solo la rectificatoria más reciente (la "
                          "que corrige a las otras según el formulario; si no lo dice, la de folio mayor)");
        if (c.accept_ocr)
            sub->add_flag("--accept-ocr", folder_args.accept_ocr,
                          "Acepta los montos leídos de una imagen escaneada aunque el OCR no esté seguro de ellos "
                          "(tras compararlos con la imagen)");
        if (c.json) sub->add_flag("--json", folder_args.json, "Escribe JSON en vez de texto");
        if (c.output)
            sub->add_option("-o,--output", folder_args.output, "Escribe en ARCHIVO.csv en vez de la salida estándar")
                ->type_name("ARCHIVO.csv");
        sub->add_option("-j,--jobs", folder_args.threads, "Hilos de lectura de PDF (por omisión, uno por núcleo)")
            ->check(thread_count())
            ->type_name("N");
        // c refers to the table's own element, not to a loop copy, so the closure may run after
        // the loop ends.
        commands.emplace_back(sub, [&folder_args, &terminal, &c] {
            // Checked by hand rather than with CLI11's required(), whose error would get the
            // generic last wording of usage_error.
            if (folder_args.folders.empty()) throw UsageError("falta CARPETA", c.name);
            return c.action(folder_args, terminal);
        });
    }
    for (const FileCommand& c : file_commands_) {
        CLI::App* sub = add_command(c.name, c.help);
        sub->add_option("ARCHIVO.pdf", file, "El archivo PDF")->type_name("");
        commands.emplace_back(sub, [&file, &terminal, &c] {
            if (file.empty()) throw UsageError("falta ARCHIVO.pdf", c.name);
            const JsonDocument result = c.describe(file);
            // Texts from a PDF may hold bytes that are not UTF-8: replace, never abort.
            terminal.out << result.document.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                         << '\n';
            terminal.out.flush();
            return result.failed ? kExitFailure : kExitOk;
        });
    }

    // The command being parsed when something goes wrong, for its usage.
    auto chosen = [&]() -> std::string {
        // A command counts as parsed from the moment CLI11 enters it, so this also works after a
        // parse error.
        for (const auto& [sub, action] : commands)
            if (sub->parsed()) return sub->get_name();
        return {};
    };
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
        try {
            app.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            // help() passes on to the parsed subcommand, if there is one, so "run --help" shows
            // run's help. CLI11 signals help and version as ParseErrors too, so they have to be
            // caught before the general case.
            terminal.out << app.help();
            return kExitOk;
        } catch (const CLI::CallForVersion& e) {
            terminal.out << e.what() << '\n';
            return kExitOk;
        } catch (const CLI::ParseError& e) {
            throw usage_error(e, chosen());
        }
        // Comes before the action, so that nothing runs on a command line with leftovers, and "run
        // --foo" reports --foo rather than the missing folder.
        refuse_extras(app, chosen());
        for (const auto& [sub, action] : commands)
            if (sub->parsed()) return action();
        throw UsageError("falta el comando");
    } catch (const UsageError& e) {
        // An error without a known command shows the usage of them all.
        const auto it = synopses.find(e.command);
        terminal.err << usage_lines(it == synopses.end() ? all_synopses : std::vector<std::string>{it->second})
                     << kProgram << (e.command.empty() ? "" : " " + e.command) << ": " << e.what() << '\n'
                     << "Más información: " << kProgram << (e.command.empty() ? "" : " " + e.command) << " --help\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        terminal.out.flush();
        terminal.err << e.what() << '\n';
        return kExitFailure;
    }
}

// An empty list counts as success, as all_of holds for it. Mixed results are a failure: {kExitOk,
// kExitNoPdf} gives kExitFailure.
int combined_status(const std::vector<int>& statuses) {
    if (std::all_of(statuses.begin(), statuses.end(), [](int s) { return s == kExitOk; })) return kExitOk;
    if (std::all_of(statuses.begin(), statuses.end(), [](int s) { return s == kExitNoPdf; })) return kExitNoPdf;
    return kExitFailure;
}

}  // namespace dalmiro::cli
