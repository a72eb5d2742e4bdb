#pragma once
// The example year's declarations, for examples/ and for benchmark folders of
// any size.

#include <filesystem>

namespace dalmiro::testing {

// Writes `count` monthly declarations of one made-up taxpayer into `folder`,
// from January of `first_year` on, as F29_<year>-<month>.pdf: two or three
// pages each, tables in both halves. The same call writes the same files.
void write_example_declarations(const std::filesystem::path& folder, int first_year, int count);

}  // namespace dalmiro::testing
