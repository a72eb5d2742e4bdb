/*
 * Builds a document from its page readings. assemble_document gathers the month notes, then makes
 * either one declaration over all pages or one for each run of pages that declaration_pages forms,
 * and declaration_of turns each run into a result. The runs hold pointers into the caller's
 * vector, which must stay unchanged until assembly ends; what the declarations keep is copied out
 * of it.
 */
#include "document_assembly.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace dalmiro::f29 {
namespace {

// Part is a pointer to a RowList member, so one loop serves the three lists. Calling it once for
// each list puts all pages' right rows together, then the left ones, instead of alternating page
// by page.
template <typename Part>
void append_part(RowList& to, const std::vector<const PageReading*>& pages, Part part) {
    for (const PageReading* p : pages) {
        const RowList& rows = p->lists.*part;
        to.insert(to.end(), rows.begin(), rows.end());
    }
}

// A declaration's pages, the first of them its identity's; and the pages
// that could not be read, which went with no declaration, that fail its
// tables too.
struct DeclarationPages {
    // Must not be empty: declaration_of takes its front and back without a test.
    std::vector<const PageReading*> pages;
    std::vector<const PageReading*> unread_elsewhere;
};

const PageReading* first_unread(const std::vector<const PageReading*>& pages) {
    for (const PageReading* p : pages)
        if (p->failure) return p;
    return nullptr;
}

// An unread page leaves sections unset, whereas lost lines leave the rows that were read in
// sections and set tables_failure beside them. Callers that need complete tables must therefore
// check the failure, not just the presence of sections.
Declaration declaration_of(const DeclarationPages& of) {
    const std::vector<const PageReading*>& pages = of.pages;
    Declaration d;
    const PageReading& first = *pages.front();
    d.first_page = first.number;
    d.last_page = pages.back()->number;
    d.identity = first.identity;
    if (first.identity_failure) d.identity_failure = *first.identity_failure;
    // The first page with a filing decides; later ones are not compared with it.
    for (const PageReading* p : pages)
        if (p->filing) {
            d.filing = *p->filing;
            break;
        }
    // The declaration's own pages are searched first, so the failure names one of them when there
    // is one.
    const PageReading* failed = first_unread(pages);
    if (!failed) failed = first_unread(of.unread_elsewhere);
    if (failed) {
        d.tables_failure = *failed->failure;
        return d;
    }
    Sections sections;
    append_part(sections.right, pages, &Sections::right);
    append_part(sections.left, pages, &Sections::left);
    append_part(sections.payment, pages, &Sections::payment);
    d.sections = std::move(sections);
    std::vector<LostLine> lost;
    for (const PageReading* p : pages) lost.insert(lost.end(), p->lost.begin(), p->lost.end());
    if (!lost.empty()) {
        ReadFailure f;
        f.kind = ReadFailureKind::lost_lines;
        // The failure carries the page of the first lost line, while lost_lines holds those of all
        // pages in page order.
        f.page = lost.front().page;
        f.lost_lines = std::move(lost);
        d.tables_failure = std::move(f);
    }
    return d;
}

std::vector<const PageReading*> all_of(const std::vector<PageReading>& pages) {
    std::vector<const PageReading*> out;
    for (const PageReading& p : pages) out.push_back(&p);
    return out;
}

// Which pages form which declaration, when later pages show identity boxes.
std::vector<DeclarationPages> declaration_pages(const std::vector<PageReading>& pages) {
    std::vector<DeclarationPages> groups;
    std::vector<const PageReading*> unread_before;  // unreadable pages before the first declaration
    bool open = false;
    for (const PageReading& p : pages) {
        // A form that repeats its box on its next page goes on.
        const bool same_form = open && p.identity && p.identity == groups.back().pages.back()->identity;
        // The comparison is with the last page added, not the first of the declaration. Identity
        // A, then a code list without a box, then A again gives two declarations, because the
        // middle page has no identity to match.
        if (p.identity && !same_form) {
            groups.push_back({{&p}, {}});
            open = true;
        } else if (same_form) {
            groups.back().pages.push_back(&p);
        } else if (open && (p.holds_code_list || p.failure)) {
            groups.back().pages.push_back(&p);
        } else if (p.failure && groups.empty()) {
            unread_before.push_back(&p);
        } else if (p.failure) {
            groups.back().unread_elsewhere.push_back(&p);
        } else {
            // A readable page with neither box nor code list ends the declaration. Code lists
            // after it are left out until another box opens a new one.
            open = false;
        }
    }
    if (!groups.empty()) groups.front().unread_elsewhere = unread_before;
    return groups;
}

void read_months(const std::vector<PageReading>& pages, Document& doc) {
    // Kept across pages, so a header on page 2 still dates a note on page 4. Notes before the
    // first header have no period and are dropped.
    std::optional<std::string> month;
    for (const PageReading& p : pages) {
        for (const MonthNote& note : p.notes.months) {
            if (note.kind == MonthNote::Kind::header)
                month = note.periodo;
            else if (month)
                doc.missing_months.push_back({*month, p.number});
        }
        if (p.notes.dossier_title) doc.dossier = true;
        // The first page that gives a RUT wins.
        if (!doc.emitter_rut) doc.emitter_rut = p.notes.emitter_rut;
    }
}

}  // namespace

Declaration whole_document_declaration(const std::vector<PageReading>& pages) {
    // Needs at least one page.
    return declaration_of({all_of(pages), {}});
}

Document assemble_document(const std::vector<PageReading>& pages) {
    Document doc;
    doc.page_count = static_cast<int>(pages.size());
    read_months(pages, doc);
    if (pages.empty()) return doc;
    const std::optional<Identity>& first = pages.front().identity;
    // A first page without identity differs from any identity found later, so a single later box
    // is enough to split the document by boxes.
    const bool later_box = std::any_of(pages.begin() + 1, pages.end(),
                                       [&](const PageReading& p) { return p.identity && p.identity != first; });
    if (!later_box) {
        if (pages.front().identity)
            doc.declarations.push_back(whole_document_declaration(pages));
        else
            doc.failure = pages.front().identity_failure.value_or(ReadFailure{});
        return doc;
    }
    // Yields at least one declaration, since later_box means that some page has an identity to
    // open it.
    for (const DeclarationPages& group : declaration_pages(pages)) doc.declarations.push_back(declaration_of(group));
    return doc;
}

}  // namespace dalmiro::f29
