#pragma once
// Records the run's events as text lines, in the order they arrive.

#include <string>
#include <vector>

#include "app/engine.hpp"

namespace dalmiro::testing {

class RecordingListener : public RunListener {
public:
    std::vector<std::string> events;
    std::vector<double> fractions;

    void on_progress(const std::string& archivo, double valor) override {
        events.push_back("progress " + archivo);
        fractions.push_back(valor);
    }
    void on_line(const std::string& x) override { events.push_back("line " + x); }
    void on_warning(const std::string& t, const std::string& x) override {
        events.push_back("warning " + t + ": " + x);
    }
    void on_information(const std::string& t, const std::string& x) override {
        events.push_back("information " + t + ": " + x);
    }
    void on_error(const std::string& t, const std::string& x) override { events.push_back("error " + t + ": " + x); }
    void on_reveal(const std::string& ruta) override { events.push_back("reveal " + ruta); }
    void on_reset() override { events.push_back("reset"); }
};

}  // namespace dalmiro::testing
