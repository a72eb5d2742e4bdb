#pragma once
// What a file is, told from the file system and from its own bytes, before
// (or instead of) MuPDF's reading of it.

#include "f29/read_failure.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace dalmiro::f29 {

// Why a file is not handed to MuPDF at all, with the system's words when it
// gave some.
struct Refusal {
    ReadFailureKind kind;
    std::string words;
};

// Only regular files are opened: a pipe without a writer would block the
// opening for ever, and a device such as /dev/zero would keep MuPDF reading.
// A regular file is opened once here, so that a refusal by the system comes
// with its errno and the system's words. Nothing when the
// file may go to MuPDF.
std::optional<Refusal> refusal_before_opening(const std::string& path);

// The first `bytes` bytes of the file (none when it cannot be read).
std::string file_start(const std::string& path, std::size_t bytes);

// A PDF says "%PDF-" within its first kilobyte.
bool starts_as_pdf(std::string_view start);

// The one line of text the tax office's site serves, as a PDF or as a page
// saved under the declaration's name, when it fails to make the form.
bool is_error_page(std::string_view text);

// Lower-case ASCII letters and every run of blanks as one space, for finding
// a sentence whatever its line breaks. Empty for a text of blanks only.
std::string comparable_text(std::string_view text);

// What a file that gave no first page is, by its first bytes: unreadable for
// a PDF, the tax office's error page, or not a PDF.
ReadFailureKind kind_by_content(const std::string& path);

// Whether the file's bytes name an /Encrypt dictionary (an encrypted PDF's
// trailer does).
bool names_encryption(const std::string& path);

}  // namespace dalmiro::f29
