// Durable outputs on POSIX systems: fsync of the file and of its folder.
#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rollvex {

namespace {

// fsync's failures that only say the file cannot be synced (a pipe, a terminal, a device).
bool cannot_sync(int error) {
    return error == EINVAL || error == EROFS || error == ENOTSUP;
}

bool sync_descriptor(int fd, std::string& reason) {
    while (fsync(fd) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (cannot_sync(errno)) {
            return true;
        }
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool sync_file(std::FILE* file, std::string& reason) {
    errno = 0;
    if (std::fflush(file) != 0) {
        reason = errno != 0 ? std::strerror(errno) : "write error";
        return false;
    }
    return sync_descriptor(fileno(file), reason);
}

bool sync_path(const std::string& path, std::string& reason) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool ok = sync_descriptor(fd, reason);
    close(fd);
    return ok;
}

void sync_folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace rollvex
