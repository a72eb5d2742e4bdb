/*
 * Decides what becomes of each declaration of a folder: taken, set aside, named as a copy, or a
 * reason to stop. Documents vote for the folder's taxpayer, amendments are resolved over all
 * declarations at once, and FolderJudge then applies both results to one declaration at a time.
 * The judge remembers which declaration took each period, so its verdicts depend on the order of
 * the calls. RUTs and folios are compared through rut_comparable() and compare_folios(), so that
 * differences in printing do not count.
 */
#include "run/folder_rules.hpp"

#include "report/period_sheet.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace dalmiro::run {
namespace {

bool only_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A text of zeros alone becomes "0", so "000" and "0" are the same folio.
std::string without_leading_zeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

int sign(int value) { return (value > 0) - (value < 0); }

// Hashes the rows in order, with control characters between fields and rows so that neighbouring
// texts cannot run together. An absent glosa gets its own mark and differs from an empty one.
// std::hash promises equal results only within one execution, so the value is not for storing.
std::size_t fingerprint(const f29::Declaration& reading) {
    std::string all;
    if (reading.sections) {
        for (const f29::RowList* list : {&reading.sections->right, &reading.sections->left, &reading.sections->payment})
            for (const f29::CodeRow& row : *list) {
                all += row.codigo + '\x1f' + row.glosa.value_or("\x1e") + '\x1f' + row.valor + '\x1d';
            }
    }
    return std::hash<std::string>{}(all);
}

bool corrects(const Declared& amendment, const Declared& original) {
    const auto& folios = amendment.filing.corrected_folios;
    return std::any_of(folios.begin(), folios.end(),
                       [&](const std::string& folio) { return compare_folios(folio, original.folio) == 0; });
}

bool same_declaration(const Declared& a, const Declared& b) {
    return compare_folios(a.folio, b.folio) == 0 && rut_comparable(a.rut) == rut_comparable(b.rut) &&
           a.periodo == b.periodo && a.rows_fingerprint == b.rows_fingerprint;
}

Failure failure_of(FailureKind kind, const Declared& d) {
    return Failure{.kind = kind, .source = d.source, .periodo = d.periodo, .folios = {d.folio}, .ruts = {d.rut}};
}

Note set_aside_note(const Declared& d, const Declared& by, bool by_form) {
    return Note{.kind = NoteKind::set_aside,
                .source = d.source,
                .other = by.source,
                .folio = d.folio,
                .other_folio = by.folio,
                .periodo = d.periodo,
                .by_form = by_form};
}

// Of the positions of one RUT and period, the one that stays.
std::size_t latest_of(const std::vector<std::size_t>& group, const std::vector<std::optional<Declared>>& declared) {
    // A correction stated on a form outranks the folio's number: of folios 10, 20 and 30, where 10
    // corrects 30, the candidates are 10 and 20, and 20 stays. A form that names its own folio
    // does not rule itself out. Between equal folios the first listed stays.
    std::vector<std::size_t> uncorrected;
    for (std::size_t i : group) {
        const bool corrected = std::any_of(
            group.begin(), group.end(), [&](std::size_t j) { return j != i && corrects(*declared[j], *declared[i]); });
        if (!corrected) uncorrected.push_back(i);
    }
    if (uncorrected.empty()) uncorrected = group;  // forms that correct each other in a circle
    std::size_t best = uncorrected.front();
    for (std::size_t i : uncorrected)
        if (compare_folios(declared[i]->folio, declared[best]->folio) > 0) best = i;
    return best;
}

}  // namespace

// Without an identity there is nothing to compare, and the empty result lets callers keep one
// position per declaration.
std::optional<Declared> declared_of(const Source& source, const f29::Declaration& reading) {
    if (!reading.identity) return std::nullopt;
    const f29::Identity& id = *reading.identity;
    return Declared{source, id.folio, id.rut, id.periodo, reading.filing, fingerprint(reading)};
}

// Page 0 means the file as a whole. A dossier's declaration gets its page even when it is the only
// one.
Source source_of(const std::string& file, const f29::Document& document, const f29::Declaration& declaration) {
    if (document.declarations.size() <= 1 && !document.dossier) return Source{file, 0};
    return Source{file, declaration.first_page};
}

// Drops dots, blanks and the two-byte UTF-8 no-break space and lowers ASCII letters, so "1.234-K"
// and "1234-k" compare equal. The hyphen stays.
std::string rut_comparable(const std::string& rut) {
    std::string out;
    out.reserve(rut.size());
    for (std::size_t i = 0; i < rut.size(); ++i) {
        const char c = rut[i];
        if (c == '.' || c == ' ' || c == '\t') continue;
        if (c == '\xC2' && i + 1 < rut.size() && rut[i + 1] == '\xA0') {  // a no-break space
            ++i;
            continue;
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// Compares digits as text, so a folio of any length cannot overflow: "0099" against "100" becomes
// "99" against "100", and the shorter is the smaller. If either has a non-digit or is empty, plain
// byte order decides.
int compare_folios(const std::string& a, const std::string& b) {
    if (!only_digits(a) || !only_digits(b)) return sign(a.compare(b));
    const std::string x = without_leading_zeros(a), y = without_leading_zeros(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return sign(x.compare(y));
}

// One vote per document, however many declarations it holds: a dossier votes with its emitter's
// RUT when known, any other with its first identified declaration.
std::optional<std::string> vote_of(const f29::Document& document) {
    if (document.dossier && document.emitter_rut) return document.emitter_rut;
    for (const f29::Declaration& d : document.declarations)
        if (d.identity) return d.identity->rut;
    return std::nullopt;
}

void TaxpayerCount::add(const std::optional<std::string>& vote) {
    if (!vote) return;
    const std::string key = rut_comparable(*vote);
    // The first spelling seen is kept for display, and later ones only raise the count.
    auto [it, added] = votes_.try_emplace(key, *vote, 0);
    if (added) order_.push_back(key);
    ++it->second.second;
    // More than half cannot be overtaken: of 7 files, 4 votes decide (8 > 7) and 3 do not (6).
    if (2 * it->second.second > files_) decided_ = true;
}

// Walks the RUTs in order of first vote, so a tie keeps the earliest. A higher count clears the
// tie mark: counts 2, 2, 3 give the third without a tie, 3, 3, 2 the first with one. Without votes
// the result is a default Taxpayer.
Taxpayer TaxpayerCount::taxpayer() const {
    Taxpayer best;
    std::size_t best_count = 0;
    for (const std::string& key : order_) {
        const auto& [printed, count] = votes_.at(key);
        if (count > best_count) {
            best = Taxpayer{printed, false};
            best_count = count;
        } else if (count == best_count) {
            best.tie = true;
        }
    }
    return best;
}

std::vector<std::optional<Note>> set_aside_by_amendment(const std::vector<std::optional<Declared>>& declared) {
    std::vector<std::optional<Note>> notes(declared.size());
    // Copies stay out: they are named as copies, whatever the option.
    std::vector<bool> copy(declared.size(), false);
    // Each declaration is compared only with earlier ones that are not copies themselves, so the
    // first listed represents its copies in the groups below.
    for (std::size_t i = 0; i < declared.size(); ++i)
        for (std::size_t j = 0; j < i && declared[i] && !copy[i]; ++j)
            if (declared[j] && !copy[j] && same_declaration(*declared[j], *declared[i])) copy[i] = true;

    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> groups;  // RUT and period -> positions
    for (std::size_t i = 0; i < declared.size(); ++i)
        if (declared[i] && !copy[i]) groups[{rut_comparable(declared[i]->rut), declared[i]->periodo}].push_back(i);
    for (const auto& [key, group] : groups) {
        if (group.size() < 2) continue;
        const std::size_t stays = latest_of(group, declared);
        for (std::size_t i : group)
            if (i != stays)
                notes[i] = set_aside_note(*declared[i], *declared[stays], corrects(*declared[stays], *declared[i]));
    }
    return notes;
}

FolderJudge::FolderJudge(Taxpayer taxpayer, std::vector<std::optional<Note>> set_aside)
    : taxpayer_(std::move(taxpayer)), set_aside_(std::move(set_aside)) {}

const std::optional<Note>& FolderJudge::set_aside(std::size_t index) const {
    // Returned by reference, so the empty note must outlive the call.
    static const std::optional<Note> kNone;
    return index < set_aside_.size() ? set_aside_[index] : kNone;
}

// Null until judge() has accepted a declaration for the period, so the answer is complete only
// once all are judged.
const Declared* FolderJudge::taken_for(const std::string& periodo) const {
    const auto it = taken_.find(report::sheet_name_key(periodo));
    return it == taken_.end() ? nullptr : &it->second;
}

// The checks run in a fixed order and the first that applies gives the verdict. The first
// declaration to pass them takes its period, so the calls must follow listing order.
Verdict FolderJudge::judge(std::size_t index, const Declared& d, const std::optional<std::string>& dossier_rut,
                           const std::optional<Failure>& sheet_problem) {
    // Set aside, it stops nothing, whatever else is wrong with it.
    if (const std::optional<Note>& note = set_aside(index)) return Verdict{VerdictKind::set_aside, {}, note};
    if (dossier_rut && rut_comparable(d.rut) != rut_comparable(*dossier_rut)) {
        Failure f = failure_of(FailureKind::other_emitter, d);
        f.ruts.push_back(*dossier_rut);
        return Verdict{VerdictKind::stop, std::move(f), {}};
    }
    if (rut_comparable(d.rut) != rut_comparable(taxpayer_.rut)) {
        Failure f = failure_of(FailureKind::other_taxpayer, d);
        f.ruts.push_back(taxpayer_.rut);
        f.tie = taxpayer_.tie;
        return Verdict{VerdictKind::stop, std::move(f), {}};
    }
    // Checked before the period is taken, so a declaration whose sheet is refused does not occupy
    // it.
    if (sheet_problem) return Verdict{VerdictKind::stop, sheet_problem, {}};
    const std::string key = report::sheet_name_key(d.periodo);
    const auto taken = taken_.find(key);
    if (taken == taken_.end()) {
        taken_.emplace(key, d);
        return Verdict{};
    }
    const Declared& first = taken->second;
    if (same_declaration(first, d))
        return Verdict{VerdictKind::copy,
                       {},
                       Note{.kind = NoteKind::copy,
                            .source = d.source,
                            .other = first.source,
                            .folio = d.folio,
                            .other_folio = first.folio,
                            .periodo = d.periodo}};
    // Same period but another folio or other rows: neither is chosen here. The record names both,
    // this declaration first, and says which form corrects the other when one does.
    Failure f = failure_of(FailureKind::duplicate_period, d);
    f.other = first.source;
    f.folios.push_back(first.folio);
    f.ruts.push_back(first.rut);
    f.amendment = corrects(d, first)   ? Amendment::source_corrects_other
                  : corrects(first, d) ? Amendment::other_corrects_source
                                       : Amendment::unknown;
    return Verdict{VerdictKind::stop, std::move(f), {}};
}

}  // namespace dalmiro::run
