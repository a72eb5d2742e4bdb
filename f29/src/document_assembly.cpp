#include "document_assembly.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace dalmiro::f29 {
namespace {

// "no se leyeron en ninguna tabla las líneas 503, 511, 519 del formulario (página 1)"
std::string lost_lines_reason(const std::vector<LostLine>& lost) {
    std::string codes;
    std::set<int> pages;
    for (const LostLine& l : lost) {
        codes += (codes.empty() ? "" : ", ") + l.codigo;
        pages.insert(l.page);
    }
    std::string where;
    for (int p : pages) where += (where.empty() ? "" : ", ") + std::to_string(p);
    return std::string(lost.size() == 1 ? "no se leyó en ninguna tabla la línea "
                                        : "no se leyeron en ninguna tabla las líneas ") +
           codes + " del formulario (" + (pages.size() == 1 ? "página " : "páginas ") + where + ")";
}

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
    std::vector<const PageReading*> pages;
    std::vector<const PageReading*> unread_elsewhere;
};

const PageReading* first_unread(const std::vector<const PageReading*>& pages) {
    for (const PageReading* p : pages)
        if (p->failure) return p;
    return nullptr;
}

Declaration declaration_of(const std::string& path, const DeclarationPages& of) {
    const std::vector<const PageReading*>& pages = of.pages;
    Declaration d;
    const PageReading& first = *pages.front();
    d.first_page = first.number;
    d.last_page = pages.back()->number;
    d.identity = first.identity;
    if (first.identity_failure) d.identity_failure = file_failure(path, *first.identity_failure);
    for (const PageReading* p : pages)
        if (p->filing) {
            d.filing = *p->filing;
            break;
        }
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
        f.reason = lost_lines_reason(lost);
        f.page = lost.front().page;
        f.lost_lines = std::move(lost);
        d.tables_failure = file_failure(path, std::move(f));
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
            open = false;
        }
    }
    if (!groups.empty()) groups.front().unread_elsewhere = unread_before;
    return groups;
}

void read_months(const std::vector<PageReading>& pages, Document& doc) {
    std::optional<std::string> month;
    for (const PageReading& p : pages) {
        for (const MonthNote& note : p.notes.months) {
            if (note.kind == MonthNote::Kind::header)
                month = note.periodo;
            else if (month)
                doc.missing_months.push_back({*month, p.number});
        }
        if (p.notes.carpeta_title) doc.carpeta = true;
        if (!doc.emitter_rut) doc.emitter_rut = p.notes.emitter_rut;
    }
}

}  // namespace

ReadFailure file_failure(const std::string& path, ReadFailure failure) {
    failure.message = failure_in(path, failure.reason);
    return failure;
}

Declaration whole_document_declaration(const std::string& path, const std::vector<PageReading>& pages) {
    return declaration_of(path, {all_of(pages), {}});
}

Document assemble_document(const std::string& path, const std::vector<PageReading>& pages) {
    Document doc;
    doc.page_count = static_cast<int>(pages.size());
    read_months(pages, doc);
    if (pages.empty()) return doc;
    const std::optional<Identity>& first = pages.front().identity;
    const bool later_box = std::any_of(pages.begin() + 1, pages.end(),
                                       [&](const PageReading& p) { return p.identity && p.identity != first; });
    if (!later_box) {
        if (pages.front().identity)
            doc.declarations.push_back(whole_document_declaration(path, pages));
        else
            doc.failure = file_failure(path, pages.front().identity_failure.value_or(ReadFailure{}));
        return doc;
    }
    for (const DeclarationPages& group : declaration_pages(pages))
        doc.declarations.push_back(declaration_of(path, group));
    return doc;
}

}  // namespace dalmiro::f29
