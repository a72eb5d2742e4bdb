#pragma once
// The command line's output: whole lines on standard output and standard
// error and, when standard error is a terminal, one progress bar that stays
// below them. Lines of several folders worked on at once stay grouped.
// Every member may be called from any thread.

#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dalmiro::cli {

enum class Stream { out, err };

class Console {
public:
    // `bar`: draw the progress bar on `err`, at most `width` columns wide.
    Console(std::ostream& out, std::ostream& err, bool bar, int width = 80);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Whole lines (each ending in "\n"): the bar is cleared first and drawn
    // again under them, so that they never run into it.
    void print(Stream stream, std::string_view lines);

    // The bar counts the PDFs of the whole call: `total` of them, one more
    // each time advance() names the one being read.
    void set_total(std::size_t total);
    void advance(const std::string& file);
    // Clears the bar for good (at the end of the call).
    void finish();

    // The bar as drawn after `done` of `total` PDFs, the last one `file`,
    // fitted into `width` columns.
    static std::string bar_text(std::size_t done, std::size_t total, const std::string& file, int width);

private:
    void clear_bar();
    void draw_bar();

    std::mutex mutex_;
    std::ostream& out_;
    std::ostream& err_;
    const bool bar_;
    const int width_;
    std::size_t total_ = 0, done_ = 0;
    std::string file_;
    std::size_t drawn_columns_ = 0;  // 0: no bar on the screen
    bool finished_ = false;
};

// Keeps the lines of each group (one group per folder) together and the
// groups in their order: the earliest unfinished group prints as it goes,
// the later ones wait for it.
class GroupedOutput {
public:
    GroupedOutput(Console& console, std::size_t groups);

    void print(std::size_t group, Stream stream, std::string lines);
    // The group has printed all it will; the next one may follow.
    void finish(std::size_t group);

private:
    struct Group {
        std::vector<std::pair<Stream, std::string>> waiting;
        bool finished = false;
    };

    std::mutex mutex_;
    Console& console_;
    std::vector<Group> groups_;
    std::size_t current_ = 0;  // the group printing as it goes
};

}  // namespace dalmiro::cli
