/*
 * Takes a folder from its list of PDFs to a verdict on each declaration. The constructor starts
 * the reading; prepare() takes documents from the front until the taxpayer's RUT is decided and
 * keeps them in kept_; take() hands those back and then goes on with the reader. judge() matches
 * declarations to the amendments set aside by their position in the whole folder, so documents
 * must be judged in the order they were counted. judge_ is empty until a prepare() completes, and
 * judge() must not be called before that.
 */
#include "folder_walk.hpp"

#include "report/period_sheet.hpp"
#include "run/folders.hpp"

#include <utility>

namespace dalmiro::run {
namespace {

// Readings kept ahead of the judge: enough to keep every reader busy.
std::size_t reading_window(unsigned readers) { return 2 * std::size_t{readers}; }

// Any document that is not a dossier gives no RUT, even with emitter_rut filled, so the judge has
// no emitter to compare with.
std::optional<std::string> dossier_rut(const f29::Document& document) {
    if (!document.dossier) return std::nullopt;
    return document.emitter_rut;
}

// Carries what the reader of the message must look at in the image: the codes and loose values in
// doubt, and identity_unsure when folio, RUT and period are themselves in doubt.
Failure ocr_doubt_failure(const Declared& d, const f29::ImageReading& image) {
    return Failure{.kind = FailureKind::ocr_doubt,
                   .source = d.source,
                   .periodo = d.periodo,
                   .folios = {d.folio},
                   .ruts = {d.rut},
                   .codes = image.doubtful_codes,
                   .values = image.loose_values,
                   .identity_unsure = !image.identity_sure};
}

// The list of doubtful codes may be empty; describe() picks its wording by that.
Note from_image_note(const Source& source, const f29::ImageReading& image) {
    return Note{.kind = NoteKind::from_image, .source = source, .doubtful_codes = image.doubtful_codes};
}

}  // namespace

std::optional<Failure> build_period_sheet(const Declared& declared, const f29::Declaration& reading,
                                          std::optional<workbook::Sheet>& sheet) {
    // Filled in before the checks, so that both ways of failing carry the same source, period,
    // folio and RUT. The kind stays bad_period unless the build below throws.
    Failure failure{.kind = FailureKind::bad_period,
                    .source = declared.source,
                    .periodo = declared.periodo,
                    .folios = {declared.folio},
                    .ruts = {declared.rut}};
    if (auto why = report::sheet_name_problem(declared.periodo)) {
        failure.detail = *why;
        return failure;
    }
    // A text the workbook refuses becomes a bad_text failure, and sheet is then left as it was.
    // Exceptions other than WorkbookError pass through to the caller.
    try {
        sheet = report::period_sheet(report::period_rows(reading), declared.periodo, reading.image.has_value());
    } catch (const workbook::WorkbookError& e) {
        failure.kind = FailureKind::bad_text;
        failure.detail = e.what();
        return failure;
    }
    return std::nullopt;
}

// Members are initialised in the order the class declares them: pdfs_ must stay declared before
// readings_ and kept_, which are both built from it. With 4 readers the window is 8 readings.
FolderWalk::FolderWalk(const std::string& folder, unsigned readers, const JobOptions& options)
    : pdfs_(list_pdfs(folder)),
      readings_(paths_in(folder, pdfs_), readers, reading_window(readers),
                f29::ReadOptions{.threads = readers, .tessdata_dir = options.tessdata_dir}),
      latest_amendment_(options.latest_amendment),
      accept_ocr_(options.accept_ocr),
      kept_(pdfs_.size()) {}

namespace {

// Adds one entry per declaration, also when its identity gives nothing, so that an index in
// declared is the position judge() counts. With 2 declarations in PDF 0 and 1 in PDF 1, the latter
// has position 2.
void count_document(const std::string& file, const f29::Document& document, TaxpayerCount& votes,
                    std::vector<std::optional<Declared>>& declared) {
    votes.add(vote_of(document));
    for (const f29::Declaration& d : document.declarations)
        declared.push_back(declared_of(source_of(file, document, d), d));
}

}  // namespace

bool FolderWalk::prepare(const std::stop_token& stop) {
    TaxpayerCount votes(pdfs_.size());
    std::vector<std::optional<Declared>> declared;
    // Without latest_amendment_ the loop ends as soon as the vote is decided, and the remaining
    // PDFs are left for take(). Setting amendments aside needs the whole folder, because the
    // correcting declaration may be listed last.
    for (std::size_t read = 0; read < pdfs_.size() && (latest_amendment_ || !votes.decided()); ++read) {
        if (stop.stop_requested()) return false;
        kept_[read] = readings_.take(read);
        count_document(pdfs_[read], *kept_[read], votes, declared);
    }
    start_judging(votes, declared);
    return true;
}

// Documents are matched to file names by index, so there must not be more of them than PDFs.
// Nothing goes into kept_ here: the caller already holds the documents.
void FolderWalk::prepare(const std::vector<f29::Document>& documents) {
    TaxpayerCount votes(pdfs_.size());
    std::vector<std::optional<Declared>> declared;
    for (std::size_t i = 0; i < documents.size(); ++i) count_document(pdfs_[i], documents[i], votes, declared);
    start_judging(votes, declared);
}

// When latest_amendment_ is off, declared may cover just the first PDFs, and it is then not used.
// The position goes back to 0 to match the first entry counted.
void FolderWalk::start_judging(const TaxpayerCount& votes, const std::vector<std::optional<Declared>>& declared) {
    std::vector<std::optional<Note>> set_aside;
    if (latest_amendment_) set_aside = set_aside_by_amendment(declared);
    judge_.emplace(votes.taxpayer(), std::move(set_aside));
    next_declaration_ = 0;
}

f29::Document FolderWalk::take(std::size_t index) {
    // A kept reading is given up once it is taken.
    if (kept_[index]) {
        f29::Document document = std::move(*kept_[index]);
        // A moved-from optional still has a value; without the reset the slot would look kept and
        // hold an emptied document.
        kept_[index].reset();
        return document;
    }
    return readings_.take(index);
}

Failure FolderWalk::document_failure(std::size_t index, const f29::Document& document) const {
    // The run:: is needed: inside the class the plain name finds the member function and hides the
    // free one.
    return run::document_failure(pdfs_[index], document);
}

// The results point into document through their reading field, so it must outlive them.
std::vector<Judged> FolderWalk::judge(std::size_t index, const f29::Document& document, bool build_sheets) {
    std::vector<Judged> out;
    for (const f29::Declaration& reading : document.declarations) {
        Judged j{.source = source_of(pdfs_[index], document, reading), .reading = &reading};
        j.declared = declared_of(j.source, reading);
        // Counted for every declaration, failed ones too; skipping one would shift the amendments
        // set aside onto the wrong declarations.
        const std::size_t position = next_declaration_++;
        // Set aside, a declaration stops nothing, whatever else is wrong with it.
        if (j.declared && judge_->set_aside(position)) {
            j.verdict = Verdict{VerdictKind::set_aside, {}, judge_->set_aside(position)};
        } else if (const f29::ReadFailure* failed = reading.failure()) {
            // The branches after this one dereference j.declared, so a declaration whose identity
            // was not read has to end here.
            j.verdict = Verdict{VerdictKind::stop, reading_failure(j.source, *failed), {}};
        } else if (reading.image && !reading.image->sure() && !accept_ocr_) {
            // What OCR is unsure of comes first: a misread RUT or period
            // would break the rules that follow for nothing.
            j.verdict = Verdict{VerdictKind::stop, ocr_doubt_failure(*j.declared, *reading.image), {}};
        } else {
            // The sheet is built before the verdict, even for a check, because the judge weighs
            // its problem along with the folder's rules.
            const std::optional<Failure> sheet_problem = build_period_sheet(*j.declared, reading, j.sheet);
            j.verdict = judge_->judge(position, *j.declared, dossier_rut(document), sheet_problem);
            // A copy keeps the note the judge gave it; the image note is for declarations that get
            // a sheet.
            if (reading.image && j.verdict.kind == VerdictKind::take)
                j.verdict.note = from_image_note(j.source, *reading.image);
            if (!build_sheets) j.sheet.reset();
        }
        out.push_back(std::move(j));
    }
    return out;
}

std::vector<Note> FolderWalk::missing_months(std::size_t index, const f29::Document& document) const {
    std::vector<Note> notes;
    for (const f29::MissingMonth& month : document.missing_months) {
        Note note{
            .kind = NoteKind::missing_month, .source = Source{pdfs_[index], month.page}, .periodo = month.periodo};
        // Before prepare() there is no judge, and the notes then name no other declaration.
        if (judge_)
            if (const Declared* taken = judge_->taken_for(month.periodo)) note.other = taken->source;
        notes.push_back(std::move(note));
    }
    return notes;
}

}  // namespace dalmiro::run
