// Reading an open file piece by piece, for the readers of scripts and car files: the pieces go
// to a consumer as they come, so that a bounded reader can stop an endless input early.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "drive/script.h"

namespace rollvex {

// Pieces of at most this many bytes.
constexpr std::size_t file_read_chunk_bytes = std::size_t{1} << 16;

// Hands the file's bytes to take in pieces until the end of the file or until take returns
// false (then this returns true: the consumer has its own reason). False with "cannot read
// NAME: REASON" in message on a read error (a folder opens on Linux and fails only here).
bool read_in_pieces(std::FILE* file, const std::string& name,
                    const std::function<bool(const char* data, std::size_t size)>& take,
                    std::string& message);

// The whole script from the file into reader, finished. False with a message on a read error
// or "NAME:LINE: FAULT" when the script has a fault.
bool read_script_from(std::FILE* file, const std::string& name, ScriptReader& reader,
                      std::string& message);

} // namespace rollvex
