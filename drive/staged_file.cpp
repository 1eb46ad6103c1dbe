// Staged output files: write beside, rename at the end; devices and FIFOs written in place.
#include "drive/staged_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "drive/script.h"

namespace rollvex {

namespace fs = std::filesystem;

namespace {

// Staging names tried before giving up: another run writing the same name at the same time
// takes the first free one.
constexpr int staging_attempts = 100;

// Links followed from the name before it is refused, as the system itself gives up (ELOOP).
constexpr int max_links = 40;

// The longest file name (one part of a path) on the usual file systems, in bytes.
constexpr std::size_t max_name_bytes = 255;

std::string reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

// The name with every symbolic link at its end followed: the file a write would reach. False
// with the reason for a loop of links.
bool resolve_links(const std::string& path, fs::path& target, std::string& message) {
    target = path;
    for (int i = 0; i < max_links; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) {
            return true;
        }
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            message = cannot_write(path, error.message());
            return false;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    message = cannot_write(path, reason(ELOOP));
    return false;
}

// The staging file's name for a target: its name with the suffix, or a short name of its own
// in the same folder when that would be longer than a file name may be.
std::string staging_name(const fs::path& target, int n, const std::string& suffix) {
    const std::string name = target.filename().string();
    std::string staged = name + ".partial-" + std::to_string(n) + suffix;
    if (staged.size() > max_name_bytes) {
        staged = ".rollvex-" + std::to_string(n) + ".partial" + suffix;
    }
    return (target.parent_path() / staged).string();
}

// What stands under the target: its status, with a folder refused.
bool inspect(const std::string& path, const fs::path& target, fs::file_status& status,
             std::string& message) {
    std::error_code error;
    status = fs::status(target, error);
    if (fs::is_directory(status)) {
        message = cannot_write(path, "it is a folder");
        return false;
    }
    return true;
}

bool written_directly(const fs::file_status& status) {
    return fs::exists(status) && !fs::is_regular_file(status);
}

// Creates a fresh staging file (never one already there) of the given name pattern.
bool create_staging(StagedFile& staged, const std::string& path, const fs::path& beside,
                    const std::string& suffix, std::string& message) {
    for (int n = 0; n < staging_attempts; ++n) {
        const std::string candidate = staging_name(beside, n, suffix);
        // A name already there is skipped first: the Windows C runtime ignores "x", so there
        // the check narrows the race with another run to the moment between the two calls.
        if (std::FILE* existing = std::fopen(candidate.c_str(), "rb")) {
            std::fclose(existing);
            continue;
        }
        // "x": never reuse a file that is already there (C11 and C++17 exclusive mode).
        errno = 0;
        std::FILE* file = std::fopen(candidate.c_str(), "wbx");
        if (file != nullptr) {
            staged.staging_path = candidate;
            staged.file = file;
            return true;
        }
        if (errno != EEXIST) {
            message = cannot_write(path, reason(errno));
            return false;
        }
    }
    message = cannot_write(path, "too many staging files beside it");
    return false;
}

bool make_staged(StagedFile& staged, const std::string& path, const std::string& suffix,
                 bool for_writer, std::string& message) {
    abandon_staged(staged);
    if (path.empty()) {
        message = "cannot write '': empty file name";
        return false;
    }
    // An existing file is found as the system finds it (a link to a pipe such as /dev/stdout
    // has no path of its own to follow); a name not there yet by following its links.
    fs::path target;
    fs::file_status status;
    if (!inspect(path, path, status, message)) {
        return false;
    }
    std::error_code error;
    if (fs::is_regular_file(status)) {
        target = fs::canonical(path, error);
        if (error) {
            message = cannot_write(path, error.message());
            return false;
        }
    } else if (fs::exists(status)) {
        target = path;
    } else if (!resolve_links(path, target, message) || !inspect(path, target, status, message)) {
        return false;
    }
    staged.path = path;
    staged.target = target.string();
    staged.direct = written_directly(status);
    if (staged.direct && !for_writer) {
        errno = 0;
        staged.file = std::fopen(path.c_str(), "wb");
        if (staged.file == nullptr) {
            message = cannot_write(path, reason(errno));
            return false;
        }
        return true;
    }
    // Another program's file for a target written directly is made in the temporary folder
    // and copied into the target at the end.
    const fs::path beside =
        staged.direct ? fs::temp_directory_path(error) / "rollvex-output" : target;
    if (!create_staging(staged, path, beside, suffix, message)) {
        return false;
    }
    if (fs::is_regular_file(status)) {
        // The new file gets the old one's permission bits (a 0600 file stays private); where the
        // system refuses, it keeps the default ones.
        fs::permissions(staged.staging_path, status.permissions(), fs::perm_options::replace,
                        error);
    }
    return true;
}

// Copies a finished staging file into a target written directly.
bool copy_into(const std::string& from, const std::string& path, std::string& message) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    errno = 0;
    std::FILE* out = in != nullptr ? std::fopen(path.c_str(), "wb") : nullptr;
    int error = errno;
    bool ok = out != nullptr;
    char buffer[1 << 16];
    while (ok) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got == 0) {
            ok = std::ferror(in) == 0;
            break;
        }
        errno = 0;
        ok = std::fwrite(buffer, 1, got, out) == got;
        error = errno;
    }
    if (out != nullptr) {
        errno = 0;
        const bool flushed = std::fflush(out) == 0;
        if (ok && !flushed) {
            error = errno;
        }
        ok = std::fclose(out) == 0 && flushed && ok;
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    if (!ok) {
        message = cannot_write(path, reason(error));
    }
    return ok;
}

} // namespace

std::string cannot_write(std::string_view path, std::string_view why) {
    return "cannot write " + quote_name(path) + ": " + std::string(why);
}

bool open_staged(StagedFile& staged, const std::string& path, std::string& message) {
    return make_staged(staged, path, "", false, message);
}

bool reserve_staged(StagedFile& staged, const std::string& path, const std::string& suffix,
                    std::string& message) {
    if (!make_staged(staged, path, suffix, true, message)) {
        return false;
    }
    errno = 0;
    if (std::fclose(staged.file) != 0) {
        staged.file = nullptr;
        message = cannot_write(path, reason(errno));
        abandon_staged(staged);
        return false;
    }
    staged.file = nullptr;
    return true;
}

bool rename_staged(StagedFile& staged, std::string& message) {
    if (staged.staging_path.empty()) {
        message = cannot_write(staged.path, "not reserved");
        return false;
    }
    if (staged.direct) {
        const bool copied = copy_into(staged.staging_path, staged.path, message);
        abandon_staged(staged);
        return copied;
    }
    errno = 0;
    if (std::rename(staged.staging_path.c_str(), staged.target.c_str()) != 0) {
        message = cannot_write(staged.path, reason(errno));
        abandon_staged(staged);
        return false;
    }
    staged.staging_path.clear();
    return true;
}

bool commit_staged(StagedFile& staged, std::string& message) {
    if (staged.file == nullptr) {
        message = cannot_write(staged.path, "not open");
        return false;
    }
    errno = 0;
    const bool written = std::ferror(staged.file) == 0 && std::fflush(staged.file) == 0;
    int error = errno;
    const bool closed = std::fclose(staged.file) == 0;
    if (error == 0) {
        error = errno;
    }
    staged.file = nullptr;
    if (!written || !closed) {
        // A write that failed before (ferror) has left no errno behind.
        message = cannot_write(staged.path, error != 0 ? reason(error) : "write error");
        abandon_staged(staged);
        return false;
    }
    return staged.direct || rename_staged(staged, message);
}

void abandon_staged(StagedFile& staged) {
    if (staged.file != nullptr) {
        std::fclose(staged.file);
        staged.file = nullptr;
    }
    if (!staged.staging_path.empty()) {
        std::remove(staged.staging_path.c_str());
        staged.staging_path.clear();
    }
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        return fs::equivalent(a, b, error);
    }
    fs::path ta;
    fs::path tb;
    std::string ignored;
    if (!resolve_links(a, ta, ignored) || !resolve_links(b, tb, ignored)) {
        return false; // a loop of links: refused when it is opened
    }
    const fs::path ca = fs::weakly_canonical(fs::absolute(ta, error), error);
    const fs::path cb = fs::weakly_canonical(fs::absolute(tb, error), error);
    return ca == cb;
}

} // namespace rollvex
