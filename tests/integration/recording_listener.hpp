#pragma once
// Records the run's events as text lines, in the order they arrive, and
// its failures as reported.

#include <string>
#include <vector>

#include "run/engine.hpp"

namespace dalmiro::testing {

class RecordingListener : public RunListener {
public:
    std::vector<std::string> events;
    std::vector<double> fractions;
    std::vector<Failure> failures;  // as reported, kinds and all

    void on_progress(const std::string& file, double valor) override {
        events.push_back("progress " + file);
        fractions.push_back(valor);
    }
    void on_line(const std::string& x) override { events.push_back("line " + x); }
    void on_warning(const std::string& t, const std::string& x) override {
        events.push_back("warning " + t + ": " + x);
    }
    void on_information(const std::string& t, const std::string& x) override {
        events.push_back("information " + t + ": " + x);
    }
    void on_error(const Failure& failure) override {
        events.push_back("error Error: " + failure.text);
        failures.push_back(failure);
    }
    void on_reveal(const std::string& path) override { events.push_back("reveal " + path); }
    void on_reset() override { events.push_back("reset"); }
};

}  // namespace dalmiro::testing
