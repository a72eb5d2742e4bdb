/*
 * Keeps printed lines and the progress bar apart on one terminal. Console holds its mutex while it
 * clears the bar, writes and draws again; clear_bar() and draw_bar() expect it held. GroupedOutput
 * queues lines by folder above it and takes its own mutex first, then Console's, an order that has
 * to stay.
 */
#include "cli/console.hpp"

#include "text/utf8.hpp"

#include <algorithm>
#include <ostream>

namespace dalmiro::cli {
namespace {

// Columns taken by UTF-8 text: one per code point.
std::size_t columns(std::string_view text) { return text::code_point_count(text); }

// The last `keep` columns of the text, "…" in front when cut.
std::string tail_columns(const std::string& text, std::size_t keep) {
    if (columns(text) <= keep) return text;
    if (keep == 0) return {};
    std::size_t start = text.size();
    // Walks back over whole code points until keep - 1 are held, leaving one column for "…":
    // "enero.pdf" with keep 5 gives "….pdf".
    for (std::size_t kept = 0; start > 0 && kept + 1 < keep;) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++kept;
    }
    return "…" + text.substr(start);
}

}  // namespace

Console::Console(std::ostream& out, std::ostream& err, bool bar, int width)
    : out_(out), err_(err), bar_(bar), width_(std::max(width, 20)) {}

std::string Console::bar_text(std::size_t done, std::size_t total, const std::string& file, int width) {
    constexpr std::size_t cells = 30;
    // Rounded to the nearest cell: 1 of 4 gives (30 + 2) / 4 = 8. min() holds the bar at 30 cells
    // if more PDFs are read than were counted.
    const std::size_t filled = total == 0 ? 0 : std::min(cells, (done * cells + total / 2) / total);
    std::string text = "[" + std::string(filled, '#') + std::string(cells - filled, '-') + "] " + std::to_string(done) +
                       "/" + std::to_string(total);
    // One column short of the width, so that the terminal never wraps.
    const std::size_t room = static_cast<std::size_t>(width) - 1;
    if (!file.empty() && columns(text) + 2 < room) text += " " + tail_columns(file, room - columns(text) - 1);
    return text;
}

void Console::print(Stream stream, std::string_view lines) {
    std::lock_guard lock(mutex_);
    clear_bar();
    std::ostream& to = stream == Stream::out ? out_ : err_;
    to << lines;
    to.flush();
    draw_bar();
}

void Console::set_total(std::size_t total) {
    std::lock_guard lock(mutex_);
    total_ = total;
}

void Console::advance(const std::string& file) {
    std::lock_guard lock(mutex_);
    ++done_;
    file_ = file;
    clear_bar();
    draw_bar();
}

void Console::finish() {
    std::lock_guard lock(mutex_);
    clear_bar();
    finished_ = true;
}

void Console::clear_bar() {
    if (drawn_columns_ == 0) return;
    err_ << '\r' << std::string(drawn_columns_, ' ') << '\r';
    err_.flush();
    drawn_columns_ = 0;
}

void Console::draw_bar() {
    if (!bar_ || finished_ || done_ == 0) return;
    // Pushes out pending lines first, or they could land on top of the bar.
    out_.flush();
    const std::string text = bar_text(done_, total_, file_, width_);
    err_ << text;
    err_.flush();
    drawn_columns_ = columns(text);
}

GroupedOutput::GroupedOutput(Console& console, std::size_t groups) : console_(console), groups_(groups) {}

void GroupedOutput::print(std::size_t group, Stream stream, std::string lines) {
    std::lock_guard lock(mutex_);
    if (group == current_)
        console_.print(stream, lines);
    else
        groups_.at(group).waiting.emplace_back(stream, std::move(lines));
}

void GroupedOutput::finish(std::size_t group) {
    std::lock_guard lock(mutex_);
    groups_.at(group).finished = true;
    // Passes over every finished group and prints what each next one had waiting. If group 1 ended
    // before group 0, finish(0) prints group 1's lines, then group 2's so far, and stops there if
    // group 2 is unfinished.
    while (current_ < groups_.size() && groups_[current_].finished) {
        if (++current_ == groups_.size()) break;
        for (auto& [stream, lines] : groups_[current_].waiting) console_.print(stream, lines);
        groups_[current_].waiting.clear();
    }
}

}  // namespace dalmiro::cli
