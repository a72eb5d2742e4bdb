#pragma once
// The folders of a job: the PDFs each holds, the name its workbook gets, and
// the clients a firm's folder stands for.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::run {

// The workbook's name in its folder: Kestrova.xlsx, else the first free of
// Kestrova_v1.xlsx, Kestrova_v2.xlsx, ...
inline constexpr std::string_view kWorkbookBaseName = "Kestrova";

// First free path among folder/<base>.xlsx, folder/<base>_v1.xlsx, ...
std::string free_workbook_path(const std::string& folder, std::string_view base_name = kWorkbookBaseName);

// Names directly inside `folder` ending in ".pdf" in any case, in directory
// order. Throws FailureError (folder_unreadable) when it cannot be listed.
std::vector<std::string> list_pdfs(const std::string& folder);

// The paths of `names` inside `folder`.
std::vector<std::string> paths_in(const std::string& folder, const std::vector<std::string>& names);

// A folder without PDFs of its own stands for its subfolders that hold some
// (a firm's folder of clients), in name order; any other folder, and one
// that cannot be read, stands for itself.
std::vector<std::string> client_folders(const std::string& folder);

// The PDFs of all these folders; a folder that cannot be listed counts none.
std::size_t count_pdfs(const std::vector<std::string>& folders);

}  // namespace dalmiro::run
