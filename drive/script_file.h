// Reading a whole trace script file for --replay, checked before the window opens. Portable.
#pragma once

#include <string>
#include <vector>

#include "drive/script.h"

namespace rollvex {

// The commands of the script at path. False with a message naming the file (and the line of a
// fault) when it cannot be opened or read or is not a valid script.
bool read_script_file(const std::string& path, std::vector<Command>& commands,
                      std::string& message);

} // namespace rollvex
