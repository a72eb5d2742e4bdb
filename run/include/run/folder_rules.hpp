#pragma once
// The judge of a folder: what a run must make of each declaration it reads,
// and what the folder check says of it. One taxpayer for the folder (the RUT
// most of its files declare), the RUT of a Carpeta Tributaria on each of its
// declarations, one declaration per period (the same declaration twice counts
// once), and, on request, only the latest amendment of each period. The run
// and the check both ask FolderJudge, in listing order.

#include "f29/declaration.hpp"
#include "run/failure.hpp"
#include "run/messages.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dalmiro::run {

// A declaration of the folder, as the rules see it.
struct Declared {
    Source source;
    std::string folio;
    std::string rut;
    std::string periodo;
    f29::Filing filing;
    std::size_t rows_fingerprint = 0;  // tells a copy from another declaration with the same folio
};

// What the reading of a declaration declares, when its identity was read.
std::optional<Declared> declared_of(const Source& source, const f29::Declaration& reading);

// Where each declaration of a document stands: the file alone for a PDF of
// one declaration, its page for a PDF of several.
Source source_of(const std::string& file, const f29::Document& document, const f29::Declaration& declaration);

// A RUT as compared: without dots or blanks, letters in lower case, so
// "76.543.210-K" and "76543210-k" are one taxpayer.
std::string rut_comparable(const std::string& rut);

// Below zero, zero or above zero as folio `a` is lower than, equal to or
// higher than `b`: by value when both are digits only, else as texts.
int compare_folios(const std::string& a, const std::string& b);

// The folder's taxpayer.
struct Taxpayer {
    std::string rut;  // as first printed; empty when no file declares one
    bool tie = false;  // another RUT has as many files
};

// The taxpayer a file stands for: a Carpeta's RUT del Emisor, else the RUT of
// its first declaration; nothing for a file that declares none.
std::optional<std::string> vote_of(const f29::Document& document);

// Counts the files' votes as they are read. The folder's taxpayer is the RUT
// most files declare; among equally frequent ones the one listed first, so
// that a later-listed file is the odd one.
class TaxpayerCount {
public:
    explicit TaxpayerCount(std::size_t files) : files_(files) {}
    void add(const std::optional<std::string>& vote);
    // One RUT has more than half of all the folder's files: no file still
    // unread can change the outcome.
    bool decided() const { return decided_; }
    Taxpayer taxpayer() const;

private:
    std::size_t files_;
    bool decided_ = false;
    std::vector<std::string> order_;  // comparable RUTs, in the order first seen
    std::unordered_map<std::string, std::pair<std::string, std::size_t>> votes_;  // comparable -> printed, count
};

// Keeping only the latest amendment of each period: the notes of the
// declarations set aside, by position in `declared` (in listing order; empty
// where a file gave none). Among the declarations of one RUT and one period
// (copies aside), one whose form names another's folio under "Corrige a
// Folio(s)" replaces it; of those no form corrects, the highest folio stays
// (the first listed on equal folios) and replaces the others.
std::vector<std::optional<Note>> set_aside_by_amendment(const std::vector<std::optional<Declared>>& declared);

enum class VerdictKind {
    take,  // its period sheet is written
    set_aside,  // replaced by its amendment; nothing is written
    copy,  // the same declaration as one taken before; nothing is written
    stop,  // a problem: the run stops here
};

struct Verdict {
    VerdictKind kind = VerdictKind::take;
    std::optional<Failure> failure;  // stop
    std::optional<Note> note;  // set_aside, copy
};

class FolderJudge {
public:
    FolderJudge(Taxpayer taxpayer, std::vector<std::optional<Note>> set_aside);

    // The note of the declaration at `index` when its amendment sets it aside.
    const std::optional<Note>& set_aside(std::size_t index) const;

    // The verdict on the declaration at position `index` of the folder's
    // declarations (listing order, then page order), whose sheet, when it has
    // to be written, is `sheet_problem` free. `dossier_rut` is the RUT del
    // Emisor of the Carpeta it comes from, if any. A taken declaration holds
    // its period for those that follow.
    Verdict judge(std::size_t index, const Declared& declared, const std::optional<std::string>& dossier_rut,
                  const std::optional<Failure>& sheet_problem);

    // The declaration taken for `periodo`, if one was.
    const Declared* taken_for(const std::string& periodo) const;

private:
    Taxpayer taxpayer_;
    std::vector<std::optional<Note>> set_aside_;
    std::unordered_map<std::string, Declared> taken_;  // sheet name key -> the declaration that holds the period
};

}  // namespace dalmiro::run
