// An output file written beside its name and renamed over it only when complete, so that no
// half-written file ever stands under the name asked for. Portable (standard C I/O and
// std::filesystem); making the bytes last through a power loss (fsync) is platform code's
// (platform/durable_file.h), called by the program between the steps here.
//
// What stands under the name decides how it is written:
// - nothing, or a regular file: a staging file beside it, renamed over it at the end; a
//   replaced file's permission bits are given to the new one;
// - a symbolic link: the same for the file it points to (the link stays a link);
// - a device, a FIFO or a socket (/dev/null, /dev/stdout on a pipe, a named pipe): written
//   directly, as there is nothing to rename, and its write errors reported (/dev/full);
// - a folder: refused at the start.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace rollvex {

struct StagedFile {
    std::string path;         // the name asked for
    std::string target;       // the file written: the name, or what a symbolic link points to
    std::string staging_path; // where the bytes go until the rename; empty when written directly
    std::FILE* file = nullptr;
    bool direct = false; // target is written in place (a device, a FIFO)
};

// Opens a fresh staging file beside the target ("NAME.partial-N", binary; a shorter
// ".rollvex-N.partial" where the name is too long for the suffix), or the target itself when
// it is written directly. False with a message naming path when it cannot be made (missing
// folder, no permission, a folder, empty name).
bool open_staged(StagedFile& staged, const std::string& path, std::string& message);

// Flushes and closes the staging file and renames it over the target. False with a message,
// and the staging file removed, when any write, the close or the rename failed.
bool commit_staged(StagedFile& staged, std::string& message);

// Closes and removes the staging file; the name asked for is left as it was. Safe to call on a
// file never opened or already committed.
void abandon_staged(StagedFile& staged);

// For a file that another program writes: makes an empty staging file beside the target named
// "NAME.partial-N" + suffix (the suffix keeps an extension such as ".mp4" that the writer reads
// the format from), closed, for the writer to overwrite. A target written directly gets its
// staging file in the temporary folder, copied into it by rename_staged. False with a message
// as open_staged.
bool reserve_staged(StagedFile& staged, const std::string& path, const std::string& suffix,
                    std::string& message);

// Renames a reserved staging file, written by then, over its target (or copies it into a
// target written directly). False with a message, and the staging file removed, when that
// failed.
bool rename_staged(StagedFile& staged, std::string& message);

// Whether two names reach the same file: the same file when both exist (device and inode), the
// same resolved place when either does not yet (symbolic links followed, "." and ".." and
// doubled slashes taken out). Outputs named twice, or an output that is an input, would lose
// one of them.
bool same_file(const std::string& a, const std::string& b);

// The one-line message of an output that failed: "cannot write 'NAME': WHY", the name quoted
// as quote_name quotes it.
std::string cannot_write(std::string_view path, std::string_view why);

} // namespace rollvex
