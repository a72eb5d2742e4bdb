#pragma once
// What a folder must hold for a run to succeed: the declarations of one
// taxpayer, one declaration per period. The run and the folder check apply
// the same rules and word their findings here.

#include "f29/declaration.hpp"
#include "run/failure.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro::run {

// A declaration of the folder, as the rules see it: which file and what it declares.
struct Declared {
    std::string file;  // the file name
    std::string folio;
    std::string rut;
    std::string periodo;
};

// What the reading of `file` declares, when its identity was read.
std::optional<Declared> declared_of(const std::string& file, const f29::Declaration& reading);

// A failure of the declaration `d`, with its file, period, folio and RUT.
Failure declaration_failure(FailureKind kind, const Declared& d, std::string reason, std::string text);

// A RUT as compared: without dots or blanks, letters in lower case, so
// "76.543.210-K" and "76543210-k" are one taxpayer.
std::string rut_comparable(const std::string& rut);

// Below zero, zero or above zero as folio `a` is lower than, equal to or
// higher than `b`: by value when both are digits only, else as texts.
int compare_folios(const std::string& a, const std::string& b);

// The folder's taxpayer: the RUT (as first printed) that most declarations
// declare, compared by rut_comparable; among equally frequent RUTs the one
// listed first, so that a later-listed file is the odd one. Empty when no
// declaration is given.
std::string majority_rut(const std::vector<std::optional<Declared>>& declared);

// The run's failure when `added` declares another taxpayer than the folder's,
// whose RUT is `folder_rut` (majority_rut).
std::string other_rut_message(const Declared& added, const std::string& folder_rut);

// What a file whose reading failed is and what to do about it: the check's
// finding, and the run's for the tax office's error page.
std::string reading_advice(const f29::ReadFailure& failure);

// The run's failure when the period of `added` already has a sheet in the
// workbook `workbook`, written from `written`.
std::string taken_period_message(const std::string& workbook, const Declared& written, const Declared& added);

// The check's finding on `added` when `earlier`, earlier in the folder,
// declares the same period.
std::string repeated_period_message(const Declared& earlier, const Declared& added);

// The rules' failures, shown as `text`: `added` declares another taxpayer
// than `rut`, the folder's; `added` declares the period of `first`, which
// came before it.
Failure other_taxpayer_failure(const Declared& added, const std::string& rut, std::string text);
Failure duplicate_period_failure(const Declared& added, const Declared& first, std::string text);

// Keeping only the latest amendment: for each declaration (empty where the
// file gave none), the position of the one that replaces it, if any. Among
// the declarations of one RUT and one period the highest folio stays, the
// first in the list on equal folios; every other one is replaced by it.
std::vector<std::optional<std::size_t>> replacements_by_amendment(const std::vector<std::optional<Declared>>& declared);

// The line that names a declaration set aside and the one that replaces it.
std::string replaced_line(const Declared& set_aside, const Declared& replacement);

}  // namespace dalmiro::run
