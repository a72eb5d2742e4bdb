// Scanned F29s in a folder: read by OCR into the same workbook a text PDF
// gives, marked as read from an image; what OCR is unsure of stops the run
// until the user accepts it; a page that is no form says so.

#include "recording_listener.hpp"
#include "report/detalle_sheet.hpp"
#include "report/period_sheet.hpp"
#include "run/folder_check.hpp"
#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/files.hpp"
#include "support/pdf_builder.hpp"
#include "support/scans.hpp"
#include "support/sii_documents.hpp"
#include "support/workbook_diff.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dalmiro::run::FailureKind;
using dalmiro::testing::SiiForm;

namespace {

class ScannedRun : public ::testing::Test {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-scanned"};
    const fs::path& dir = temp_.path();

    fs::path folder(const std::string& name) {
        fs::create_directories(dir / name);
        return dir / name;
    }
    // The text PDF of `form` at `path`, and its scan at `scan` (a clean
    // 300-dpi one unless told otherwise).
    static void scan_of(const SiiForm& form, const fs::path& scan,
                        const dalmiro::testing::ScanSettings& settings = {300, 0, 0, 1}) {
        const fs::path text = scan.parent_path() / ("texto de " + scan.filename().string());
        dalmiro::testing::sii_form_pdf(form).save(text);
        dalmiro::testing::save_scan(text, scan, settings);
        fs::remove(text);
    }
    static dalmiro::run::JobOptions with_ocr(bool accept = false) {
        return {.tessdata_dir = dalmiro::testing::tessdata_dir().string(), .accept_ocr = accept};
    }
};

std::vector<std::string> sheet_names(const fs::path& book) {
    std::vector<std::string> names;
    for (const auto& s : dalmiro::workbook::load(book).sheets) names.push_back(s.name);
    return names;
}

bool holds_text(const dalmiro::workbook::Sheet& sheet, const std::string& text) {
    for (int r = 0; r < sheet.row_count(); ++r)
        for (int c = 0; c < sheet.col_count(r); ++c)
            if (const auto* cell = sheet.find(r, c); cell && cell->text == text) return true;
    return false;
}

// A clean scan gives the workbook its text PDF gives, its period sheet and
// its Detalle row marked; the check and the run's lines say it was read from
// an image.
TEST_F(ScannedRun, ACleanScanGivesTheTextPdfsWorkbookMarked) {
    const SiiForm form = dalmiro::testing::sample_form("202503", "8400000006", 2);
    const fs::path text = folder("texto"), scanned = folder("escaneado");
    dalmiro::testing::sii_form_pdf(form).save(text / "F29 marzo 2025.pdf");
    scan_of(form, scanned / "F29 marzo 2025.pdf");

    const dalmiro::run::FolderCheck check = dalmiro::run::check_folder(scanned.string(), with_ocr());
    ASSERT_EQ(check.entries.size(), 1u);
    const dalmiro::run::EntryCheck& entry = check.entries[0];
    EXPECT_FALSE(entry.failure) << entry.message();
    EXPECT_TRUE(entry.from_image);
    ASSERT_TRUE(entry.note);
    EXPECT_EQ(entry.note->kind, dalmiro::run::NoteKind::from_image);

    for (const fs::path& f : {text, scanned}) {
        dalmiro::testing::RecordingListener listener;
        dalmiro::run::run_folder(f.string(), listener, with_ocr());
        ASSERT_EQ(listener.outcomes.at(0).ending, dalmiro::run::Ending::success)
            << ::testing::PrintToString(listener.events);
        if (f == scanned) {
            EXPECT_NE(std::find(listener.events.begin(), listener.events.end(), "line " + entry.message()),
                      listener.events.end());
        }
    }
    const auto from_text = dalmiro::workbook::load(text / "Kestrova.xlsx");
    const auto from_scan = dalmiro::workbook::load(scanned / "Kestrova.xlsx");
    // The same rows and figures; only the marks differ.
    const std::vector<std::string> diffs = dalmiro::testing::diff_workbooks(from_text, from_scan);
    ASSERT_FALSE(diffs.empty());
    for (const std::string& d : diffs)
        EXPECT_TRUE(d.find("imagen") != std::string::npos || d.find("OCR") != std::string::npos) << d;
    const dalmiro::workbook::Sheet* period = from_scan.find("202503");
    ASSERT_NE(period, nullptr);
    EXPECT_TRUE(holds_text(*period, std::string(dalmiro::report::kImageNote)));
    const dalmiro::workbook::Sheet* detalle = from_scan.find("Detalle");
    ASSERT_NE(detalle, nullptr);
    EXPECT_TRUE(holds_text(*detalle, "marzo 2025 (imagen)"));
    EXPECT_FALSE(holds_text(*from_text.find("Detalle"), "marzo 2025 (imagen)"));
}

// A digit blotted on the paper cannot be read for sure: the check names the
// code, the run stops there, and once the user has compared it with the
// image (--accept-ocr) the run writes the workbook and names what it accepted.
TEST_F(ScannedRun, WhatOcrIsUnsureOfStopsTheRunUntilAccepted) {
    const SiiForm form = dalmiro::testing::sample_form("202503", "8400000006", 2);
    const fs::path d = folder("manchado");
    const fs::path text = d / "texto.tmp";
    dalmiro::testing::PdfBuilder pdf = dalmiro::testing::sii_form_pdf(form);
    // Ink over the whole right list's value column: every amount there is doubtful.
    pdf.rect(470, 200, 560, 420, true);
    pdf.save(text);
    dalmiro::testing::save_scan(text, d / "F29 marzo 2025.pdf", {300, 0.4, 0, 1});
    fs::remove(text);

    const dalmiro::run::FolderCheck check = dalmiro::run::check_folder(d.string(), with_ocr());
    ASSERT_EQ(check.entries.size(), 1u);
    ASSERT_TRUE(check.entries[0].failure) << check.entries[0].message();
    EXPECT_EQ(check.entries[0].failure->kind, FailureKind::ocr_doubt);
    EXPECT_TRUE(check.entries[0].message().starts_with("Revise en la imagen ")) << check.entries[0].message();

    dalmiro::testing::RecordingListener stopped;
    dalmiro::run::run_folder(d.string(), stopped, with_ocr());
    ASSERT_EQ(stopped.failures.size(), 1u);
    EXPECT_EQ(stopped.failures[0].kind, FailureKind::ocr_doubt);
    EXPECT_FALSE(fs::exists(d / "Kestrova.xlsx"));

    const dalmiro::run::FolderCheck accepted = dalmiro::run::check_folder(d.string(), with_ocr(true));
    EXPECT_TRUE(accepted.ok()) << accepted.entries[0].message();
    dalmiro::testing::RecordingListener listener;
    dalmiro::run::run_folder(d.string(), listener, with_ocr(true));
    ASSERT_EQ(listener.outcomes.at(0).ending, dalmiro::run::Ending::success);
    const auto accepted_line = std::find_if(listener.events.begin(), listener.events.end(), [](const std::string& e) {
        return e.find("con la lectura aceptada d") != std::string::npos;
    });
    EXPECT_NE(accepted_line, listener.events.end()) << ::testing::PrintToString(listener.events);
}

// A folder of text and scanned months makes one workbook; a blank page
// scanned among them is no F29 and says so.
TEST_F(ScannedRun, AFolderMixingTextAndScansWorksAndABlankPageSaysWhatItIs) {
    const fs::path d = folder("mixta");
    dalmiro::testing::sii_form_pdf(dalmiro::testing::sample_form("202501", "8300000006", 1)).save(d / "enero.pdf");
    scan_of(dalmiro::testing::sample_form("202502", "8310000006", 3), d / "febrero.pdf");
    dalmiro::testing::RecordingListener listener;
    dalmiro::run::run_folder(d.string(), listener, with_ocr());
    ASSERT_EQ(listener.outcomes.at(0).ending, dalmiro::run::Ending::success)
        << ::testing::PrintToString(listener.events);
    EXPECT_EQ(sheet_names(d / "Kestrova.xlsx"), (std::vector<std::string>{"Detalle", "202501", "202502"}));

    dalmiro::testing::save_image_pdf({dalmiro::testing::blank_page(300)}, d / "blanco.pdf");
    const dalmiro::run::FolderCheck check = dalmiro::run::check_folder(d.string(), with_ocr());
    std::vector<std::string> problems;
    for (const auto& e : check.entries)
        if (e.failure) problems.push_back(e.source.file + ": " + dalmiro::run::failure_code(e.failure->kind));
    EXPECT_EQ(problems, std::vector<std::string>{"blanco.pdf: not_form_image"});
}

// Without the OCR's language data a scan stops the run as it always did.
TEST_F(ScannedRun, WithoutTheLanguageDataAScanIsAScan) {
    const fs::path d = folder("sin_ocr");
    scan_of(dalmiro::testing::sample_form("202502", "8310000006", 3), d / "febrero.pdf");
    const dalmiro::run::FolderCheck check = dalmiro::run::check_folder(d.string());
    ASSERT_EQ(check.entries.size(), 1u);
    ASSERT_TRUE(check.entries[0].failure);
    EXPECT_EQ(check.entries[0].failure->kind, FailureKind::no_text_layer);
}

}  // namespace
