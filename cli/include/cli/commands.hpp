#pragma once
// The commands of dalmiro-cli, once command_line.cpp has parsed their
// arguments.

#include "cli/command_line.hpp"
#include "run/job.hpp"

#include <string>
#include <vector>

namespace dalmiro::cli {

// The arguments of the commands that work on folders.
struct FolderArgs {
    std::vector<std::string> folders;
    unsigned threads = 0;  // -j: 0 for one per core
    bool latest_amendment = false;  // run, check
    bool accept_ocr = false;  // run, check: amounts OCR is unsure of are taken as read
    std::string tessdata_dir;  // the OCR's language data; empty: scans are not read
    bool json = false;  // check, export
    std::string output;  // export: the CSV file; empty for standard output

    // The job that run and check drive over these folders.
    run::JobOptions job_options() const {
        return {.folders = folders,
                .threads = threads,
                .latest_amendment = latest_amendment,
                .tessdata_dir = tessdata_dir,
                .accept_ocr = accept_ocr};
    }
};

// run: one workbook per folder, folders worked on in parallel.
int run_folders(const FolderArgs& args, const Terminal& terminal);
// check: what a run of each folder would make of each PDF; writes nothing.
int check_folders(const FolderArgs& args, const Terminal& terminal);
// export: every code row of every declaration as CSV or JSON lines.
int export_folders(const FolderArgs& args, const Terminal& terminal);
// inspect: what one reading gives for a PDF (a scan read by OCR with the
// language data of `tessdata_dir`, when given).
JsonDocument inspect_pdf(const std::string& pdf, const std::string& tessdata_dir = {});
// tables: every ruled table of every page of a PDF.
JsonDocument page_tables_pdf(const std::string& pdf);

// "Carpeta: FOLDER", the line that opens a folder's output when a call has several.
std::string folder_heading(const std::string& folder);

}  // namespace dalmiro::cli
