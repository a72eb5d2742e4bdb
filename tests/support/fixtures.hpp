#pragma once
// The shared sample declarations: F29 PDFs in cases/<case>/, what each one
// reads as and what a run of each case writes in expected/. They live beside
// the repository (../shared/fixtures/f29, or DALMIRO_FIXTURES_DIR as
// configured), not in it.

#include <filesystem>
#include <string>
#include <vector>

namespace dalmiro::testing {

// The samples' folder. Throws std::runtime_error naming the folder looked
// for when it has no cases/ or expected/, so that a test needing the samples
// fails with that message instead of passing over nothing.
const std::filesystem::path& fixtures_dir();

// The case names under cases/, sorted. Without the samples, the one name
// "SharedSamplesMissing", so that a test over the cases has a case to fail
// (through fixtures_dir()) rather than none.
std::vector<std::string> fixture_cases();

// The SII-layout samples beside them (../shared/fixtures/real_layout): single
// F29s, an amendment, a Carpeta Tributaria and what was drawn in each.
std::filesystem::path real_layout_dir();

// Every PDF under `dir`, its subfolders included, sorted.
std::vector<std::filesystem::path> pdfs_under(const std::filesystem::path& dir);

}  // namespace dalmiro::testing
