// Durable outputs on Windows: _commit (FlushFileBuffers) of the file; a folder's entry is the
// file system's own to keep.
#include "platform/durable_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace rollvex {

bool sync_file(std::FILE* file, std::string& reason) {
    errno = 0;
    if (std::fflush(file) != 0) {
        reason = errno != 0 ? std::strerror(errno) : "write error";
        return false;
    }
    // A console or a pipe cannot be committed: its write was the last step.
    if (_commit(_fileno(file)) != 0 && errno != EBADF && errno != EINVAL) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool sync_path(const std::string& path, std::string& reason) {
    const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool ok = _commit(fd) == 0 || errno == EINVAL;
    if (!ok) {
        reason = std::strerror(errno);
    }
    _close(fd);
    return ok;
}

void sync_folder_of(const std::string&) {}

} // namespace rollvex
