/*
 * Turns the callbacks a run makes on its listener into plain strings, so a test can search or
 * compare the course of a run. Progress and line calls add one entry each; a finished folder adds
 * the entries of its ending and then a closing "reset". Outcomes, failures and progress fractions
 * are also kept whole, for checks that need more than the text.
 */
#pragma once
// Records a folder's run events as text lines, in the order they arrive,
// and its failures as reported.

#include "run/job.hpp"
#include "run/messages.hpp"

#include <string>
#include <vector>

namespace dalmiro::testing {

class RecordingListener : public dalmiro::run::JobListener {
public:
    std::vector<std::string> events;
    std::vector<double> fractions;
    std::vector<run::Failure> failures;  // as reported, kinds and all
    std::vector<run::FolderOutcome> outcomes;

    void on_progress(std::size_t, const std::string& file, double valor) override {
        events.push_back("progress " + file);
        fractions.push_back(valor);
    }
    void on_line(std::size_t, const std::string& x) override { events.push_back("line " + x); }
    void on_folder_finished(std::size_t, const run::FolderOutcome& outcome) override {
        outcomes.push_back(outcome);
        switch (outcome.ending) {
            case run::Ending::no_pdf: events.push_back("no_pdf " + std::string(run::kNoPdfText)); break;
            case run::Ending::success:
                // The workbook's path is cut after its last slash or backslash. For a bare name
                // find_last_of gives npos, and npos + 1 is 0, so the name stays whole.
                events.push_back("finished " +
                                 run::finished_text(outcome.workbook.substr(outcome.workbook.find_last_of("/\\") + 1)));
                events.push_back("workbook " + outcome.workbook);
                break;
            case run::Ending::failure:
                // A failure ending must carry its failure, since it is dereferenced here and below
                // without a test.
                events.push_back("error Error: " + run::run_error_text(*outcome.failure));
                failures.push_back(*outcome.failure);
                break;
            case run::Ending::stopped: events.push_back("stopped"); break;
        }
        events.push_back("reset");
    }
};

}  // namespace dalmiro::testing
