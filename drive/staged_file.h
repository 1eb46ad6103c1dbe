// An output file written beside its name and renamed over it only when complete, so that no
// half-written file ever stands under the name asked for. Portable (standard C I/O only).
#pragma once

#include <cstdio>
#include <string>

namespace rollvex {

struct StagedFile {
    std::string path;         // the name asked for
    std::string staging_path; // where the bytes go until commit: beside it, same folder
    std::FILE* file = nullptr;
};

// Opens a fresh staging file beside path ("NAME.partial-N", binary). False with a message
// naming path when it cannot be made (missing folder, no permission, empty name).
bool open_staged(StagedFile& staged, const std::string& path, std::string& message);

// Flushes and closes the staging file and renames it to its name, replacing what was there.
// False with a message, and the staging file removed, when any write, the close or the rename
// failed.
bool commit_staged(StagedFile& staged, std::string& message);

// Closes and removes the staging file; the name asked for is left as it was. Safe to call on a
// file never opened or already committed.
void abandon_staged(StagedFile& staged);

// For a file that another program writes: makes an empty staging file beside path named
// "NAME.partial-N" + suffix (the suffix keeps an extension such as ".mp4" that the writer reads
// the format from), closed, for the writer to overwrite. False with a message as open_staged.
bool reserve_staged(StagedFile& staged, const std::string& path, const std::string& suffix,
                    std::string& message);

// Renames a reserved staging file, written by then, to its name. False with a message, and the
// staging file removed, when the rename failed.
bool rename_staged(StagedFile& staged, std::string& message);

} // namespace rollvex
