#pragma once
// Replacing or creating a file in one step: the bytes go to a temporary file
// in the target's folder, which is flushed to disk and then put in place with
// one rename. Readers see either the old file or the new one, never a
// half-written one, and a killed process or a full disk leave the target as
// it was.
//
// On Linux the temporary file has no name while it is written (O_TMPFILE),
// so a killed process leaves nothing behind. Elsewhere, and on file systems
// without O_TMPFILE, it is "<target>.tmpXXXXXX", held locked (or, on Windows,
// open without delete sharing) until it is renamed; remove_stale_temporaries
// clears the ones a killed process left.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace dalmiro::workbook {

class AtomicReplace {
public:
    // Creates the temporary file in the target's folder. Throws WorkbookError
    // when it cannot be created.
    explicit AtomicReplace(std::filesystem::path target);
    ~AtomicReplace();  // discards the temporary file unless committed
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    // Appends bytes to the temporary file. Throws WorkbookError.
    void write(const char* data, std::size_t size);

    // Flushes the temporary file to disk and renames it over the target.
    // Throws WorkbookError; the target is then left as it was.
    void commit();

    // Flushes the temporary file to disk and puts it at the target only when
    // no entry exists there: false, with nothing changed, when one does (even
    // one made by another process a moment ago). Throws WorkbookError.
    bool commit_as_new();

    class TempFile;  // the platform's temporary file

private:
    std::filesystem::path target_;
    std::unique_ptr<TempFile> temp_;
};

// Removes the temporary files that saves killed midway left in the target's
// folder: regular files named "<name><ext>.tmpXXXXXX" (ext being the target's
// extension, X a lower-case letter or a digit) that no save is writing.
// Anything else, and whatever cannot be removed, is left alone.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace dalmiro::workbook
