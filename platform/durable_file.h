// Making a finished output last through a power loss: its bytes on the disk before the rename
// that puts it under its name, and the folder's new entry after it. Without the first, a crash
// soon after the rename can leave an empty file where the old one stood. POSIX body:
// durable_file_posix.cpp (fsync); Windows body: durable_file_windows.cpp (_commit).
#pragma once

#include <cstdio>
#include <string>

#include "drive/staged_file.h"

namespace rollvex {

// Flushes the stream and has the system write the file's bytes to the disk. False with the
// reason when either fails; true for what cannot be synced (a device, a FIFO), where the
// write itself was the last step.
bool sync_file(std::FILE* file, std::string& reason);

// The same for a file another program wrote, by its name.
bool sync_path(const std::string& path, std::string& reason);

// Has the system write the entry of the folder holding path (after a rename into it). Best
// effort: the file itself is complete either way.
void sync_folder_of(const std::string& path);

// A staged file's bytes to the disk before commit_staged or rename_staged: the open staging
// file, or the reserved one another program wrote. False with a message naming the file.
bool sync_staged(const StagedFile& staged, std::string& message);

// The folder entry of a staged file after its rename (nothing for a file written directly).
void sync_staged_folder(const StagedFile& staged);

} // namespace rollvex
