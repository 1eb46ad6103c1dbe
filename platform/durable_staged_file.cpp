// Staged files made durable: the platform's sync around the drive library's rename.
#include "platform/durable_file.h"

namespace rollvex {

bool sync_staged(const StagedFile& staged, std::string& message) {
    std::string reason;
    const bool ok = staged.file != nullptr        ? sync_file(staged.file, reason)
                    : staged.staging_path.empty() ? true
                                                  : sync_path(staged.staging_path, reason);
    if (!ok) {
        message = cannot_write(staged.path, reason);
    }
    return ok;
}

void sync_staged_folder(const StagedFile& staged) {
    if (!staged.direct && !staged.target.empty()) {
        sync_folder_of(staged.target);
    }
}

} // namespace rollvex
