#include "workbook/atomic_file.hpp"

#include "text/utf8_path.hpp"
#include "workbook/workbook_error.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2 (Linux), renamex_np (macOS)
#endif

namespace dalmiro::workbook {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMarker = ".tmp";
constexpr std::size_t kSuffixLength = 6;
constexpr int kNameAttempts = 100;

std::string random_suffix() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng = [] {
        std::random_device seed;
        return std::mt19937_64((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    }();
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string s(kSuffixLength, 'x');
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
}

fs::path temporary_name(const fs::path& target) {
    fs::path name = target;
    name += text::path_from_utf8(std::string(kTempMarker) + random_suffix());
    return name;
}

// "<name><extension>.tmpXXXXXX" with X a lower-case letter or a digit.
bool is_temporary_name(std::string_view name, std::string_view extension) {
    const std::size_t tail = kTempMarker.size() + kSuffixLength;
    if (name.size() <= extension.size() + tail) return false;
    const std::string_view suffix = name.substr(name.size() - kSuffixLength);
    const std::string_view before = name.substr(0, name.size() - tail);
    if (name.substr(name.size() - tail, kTempMarker.size()) != kTempMarker || !before.ends_with(extension))
        return false;
    for (char c : suffix)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// Calls `remove` with every entry of the target's folder named like one of
// its temporary files; what may be removed is the platform's to say.
template <typename Remove>
void for_each_temporary_of(const fs::path& target, Remove&& remove) {
    const std::string extension = text::utf8_from_path(target.extension());
    std::error_code ec;
    for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec))
        if (is_temporary_name(text::utf8_from_path(it->path().filename()), extension)) remove(it->path());
}

[[noreturn]] void fail(const fs::path& target, std::error_code system_error) {
    throw save_error(target, "", system_error);
}

[[noreturn]] void fail_to_create(const fs::path& target, std::error_code system_error) {
    throw save_error(target, "no se pudo crear un archivo temporal en la carpeta", system_error);
}

}  // namespace

#ifndef _WIN32
// ---- POSIX ----

namespace {

std::error_code system_message(int error) { return {error, std::generic_category()}; }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name still leads to the open file (a cleaner may have removed it
// between its creation and our lock).
bool still_named(int fd, const fs::path& name) {
    struct stat open_file {
    }, named{};
    return ::fstat(fd, &open_file) == 0 && ::lstat(name.c_str(), &named) == 0 && same_file(open_file, named);
}

// The lock tells remove_stale_temporaries that the file is being written.
// It is released when the file is closed, by the process or by its death.
// Where the file system has no locks the file goes unlocked, and the
// cleaner, unable to lock it either, leaves it alone.
bool lock_for_writing(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

#ifdef O_TMPFILE
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file in `folder`, or -1 where the file system has no O_TMPFILE
// or /proc is missing (the file could then never be given a name).
int open_unnamed(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::access(proc_path(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int link_unnamed(int fd, const fs::path& name) {
    return ::linkat(AT_FDCWD, proc_path(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}
#endif

// rename() that fails with EEXIST instead of replacing an entry at `to`.
int rename_without_replacing(const fs::path& from, const fs::path& to) {
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#elif defined(__APPLE__)
    if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return 0;
    if (errno != ENOTSUP && errno != EINVAL) return -1;
#endif
    // No exclusive rename here: a hard link fails as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return -1;
    // Nor hard links (FAT, some network shares): a check just before the
    // rename is the best there is.
    if (text::entry_exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

class AtomicReplace::TempFile {
public:
    explicit TempFile(const fs::path& target) : target_(target) {
#ifdef O_TMPFILE
        fd_ = open_unnamed(folder_of(target));
        if (fd_ >= 0) {
            lock_for_writing(fd_);
            return;
        }
#endif
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            fs::path name = temporary_name(target);
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                fail_to_create(target, system_message(errno));
            }
            if (lock_for_writing(fd) && still_named(fd, name)) {
                fd_ = fd;
                name_ = std::move(name);
                return;
            }
            ::close(fd);
        }
        fail_to_create(target, system_message(EEXIST));
    }

    ~TempFile() {
        if (!placed_ && !name_.empty()) ::unlink(name_.c_str());
        ::close(fd_);
    }

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(target_, system_message(errno));
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void flush() {
        if (::fsync(fd_) != 0 && errno != EINVAL) fail(target_, system_message(errno));
    }

    void replace_target() {
        give_name();
        if (::rename(name_.c_str(), target_.c_str()) != 0) fail(target_, system_message(errno));
        placed_ = true;
    }

    bool create_target() {
#ifdef O_TMPFILE
        if (name_.empty()) {
            if (link_unnamed(fd_, target_) == 0) return placed_ = true;
            if (errno == EEXIST) return false;
            fail(target_, system_message(errno));
        }
#endif
        if (rename_without_replacing(name_, target_) == 0) return placed_ = true;
        if (errno == EEXIST) return false;
        fail(target_, system_message(errno));
    }

private:
    // An unnamed file gets a temporary name for the rename: linkat cannot
    // replace an entry. Only a kill in the moment between the two leaves it.
    void give_name() {
#ifdef O_TMPFILE
        for (int attempt = 0; name_.empty() && attempt < kNameAttempts; ++attempt) {
            fs::path name = temporary_name(target_);
            if (link_unnamed(fd_, name) == 0)
                name_ = std::move(name);
            else if (errno != EEXIST)
                fail(target_, system_message(errno));
        }
        if (name_.empty()) fail(target_, system_message(EEXIST));
#endif
    }

    fs::path target_;
    int fd_ = -1;
    fs::path name_;  // empty while the file has no name
    bool placed_ = false;
};

void remove_stale_temporaries(const fs::path& target) {
    for_each_temporary_of(target, [](const fs::path& p) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat open_file {};
        // A save holds its temporary file locked until the rename: a file
        // that can be locked is one whose writer is gone.
        if (::fstat(fd, &open_file) == 0 && S_ISREG(open_file.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            still_named(fd, p))
            ::unlink(p.c_str());
        ::close(fd);
    });
}

#else
// ---- Windows ----

namespace {

std::error_code system_message(DWORD error) { return {static_cast<int>(error), std::system_category()}; }

// Renames the open file; the handle keeps it from being deleted (no delete
// sharing) until then. Needs the handle's DELETE access.
bool rename_open_file(HANDLE file, const fs::path& to, bool replace) {
    std::error_code ec;
    const std::wstring name = fs::absolute(to, ec).native();
    if (ec) return false;
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

class AtomicReplace::TempFile {
public:
    explicit TempFile(const fs::path& target) : target_(target) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            fs::path name = temporary_name(target);
            // No delete sharing: remove_stale_temporaries cannot delete it
            // while it is open.
            handle_ = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                name_ = std::move(name);
                return;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                fail_to_create(target, system_message(error));
        }
        fail_to_create(target, system_message(ERROR_FILE_EXISTS));
    }

    ~TempFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!placed_) DeleteFileW(name_.c_str());
    }

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const char* data, std::size_t size) {
        while (size > 0) {
            const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!WriteFile(handle_, data, piece, &written, nullptr)) fail(target_, system_message(GetLastError()));
            data += written;
            size -= written;
        }
    }

    void flush() {
        if (!FlushFileBuffers(handle_)) fail(target_, system_message(GetLastError()));
    }

    void replace_target() { place(true); }

    bool create_target() { return place(false); }

private:
    bool place(bool replace) {
        if (rename_open_file(handle_, target_, replace)) return placed_ = true;
        DWORD error = GetLastError();
        if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
            // File systems that cannot rename an open file: close it first.
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
            if (MoveFileExW(name_.c_str(), target_.c_str(), flags)) return placed_ = true;
            error = GetLastError();
        }
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return false;
        fail(target_, system_message(error));
    }

    fs::path target_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    fs::path name_;
    bool placed_ = false;
};

void remove_stale_temporaries(const fs::path& target) {
    for_each_temporary_of(target, [](const fs::path& p) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(p, ec)))
            DeleteFileW(p.c_str());  // refused while a save holds it open
    });
}

#endif

AtomicReplace::AtomicReplace(fs::path target)
    : target_(std::move(target)), temp_(std::make_unique<TempFile>(target_)) {}

AtomicReplace::~AtomicReplace() = default;

void AtomicReplace::write(const char* data, std::size_t size) { temp_->write(data, size); }

void AtomicReplace::commit() {
    temp_->flush();
    std::error_code ec;
    if (fs::is_directory(target_, ec)) throw save_error(target_, "existe una carpeta con ese nombre");
    temp_->replace_target();
}

bool AtomicReplace::commit_as_new() {
    temp_->flush();
    return temp_->create_target();
}

}  // namespace dalmiro::workbook
