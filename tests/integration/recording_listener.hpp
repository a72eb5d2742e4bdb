#pragma once
// Records the run's events as text lines, in the order they arrive, and
// its failures as reported.

#include "run/engine.hpp"

#include <string>
#include <vector>

namespace dalmiro::testing {

class RecordingListener : public dalmiro::run::RunListener {
public:
    std::vector<std::string> events;
    std::vector<double> fractions;
    std::vector<run::Failure> failures;  // as reported, kinds and all

    void on_progress(const std::string& file, double valor) override {
        events.push_back("progress " + file);
        fractions.push_back(valor);
    }
    void on_line(const std::string& x) override { events.push_back("line " + x); }
    void on_no_pdf(const std::string& x) override { events.push_back("no_pdf " + x); }
    void on_finished(const std::string& path, const std::string& x) override {
        events.push_back("finished " + x);
        events.push_back("workbook " + path);
    }
    void on_error(const run::Failure& failure) override {
        events.push_back("error Error: " + failure.text);
        failures.push_back(failure);
    }
    void on_reset() override { events.push_back("reset"); }
};

}  // namespace dalmiro::testing
