// Staged output files: write beside, rename at the end.
#include "drive/staged_file.h"

#include <cerrno>
#include <cstring>

namespace rollvex {

namespace {

// Staging names tried before giving up: another run writing the same name at the same time
// takes the first free one.
constexpr int staging_attempts = 100;

std::string reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

} // namespace

namespace {

bool make_staged(StagedFile& staged, const std::string& path, const std::string& suffix,
                 std::string& message) {
    abandon_staged(staged);
    if (path.empty()) {
        message = "cannot write '': empty file name";
        return false;
    }
    for (int n = 0; n < staging_attempts; ++n) {
        std::string candidate = path;
        candidate += ".partial-";
        candidate += std::to_string(n);
        candidate += suffix;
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
            staged.path = path;
            staged.staging_path = candidate;
            staged.file = file;
            return true;
        }
        if (errno != EEXIST) {
            message = "cannot write '" + path + "': " + reason(errno);
            return false;
        }
    }
    message = "cannot write '" + path + "': too many staging files beside it";
    return false;
}

} // namespace

bool open_staged(StagedFile& staged, const std::string& path, std::string& message) {
    return make_staged(staged, path, "", message);
}

bool reserve_staged(StagedFile& staged, const std::string& path, const std::string& suffix,
                    std::string& message) {
    if (!make_staged(staged, path, suffix, message)) {
        return false;
    }
    errno = 0;
    if (std::fclose(staged.file) != 0) {
        staged.file = nullptr;
        message = "cannot write '" + path + "': " + reason(errno);
        abandon_staged(staged);
        return false;
    }
    staged.file = nullptr;
    return true;
}

bool rename_staged(StagedFile& staged, std::string& message) {
    if (staged.staging_path.empty()) {
        message = "cannot write '" + staged.path + "': not reserved";
        return false;
    }
    errno = 0;
    if (std::rename(staged.staging_path.c_str(), staged.path.c_str()) != 0) {
        message = "cannot write '" + staged.path + "': " + reason(errno);
        abandon_staged(staged);
        return false;
    }
    staged.staging_path.clear();
    return true;
}

bool commit_staged(StagedFile& staged, std::string& message) {
    if (staged.file == nullptr) {
        message = "cannot write '" + staged.path + "': not open";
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
        message = "cannot write '" + staged.path + "': " + reason(error);
        std::remove(staged.staging_path.c_str());
        return false;
    }
    return rename_staged(staged, message);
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

} // namespace rollvex
