// Standard output in binary mode, so that rows end in "\n" alone on every platform and the
// Windows tool's output compares byte for byte with the others'. Bodies:
// binary_stdout_posix.cpp (nothing to do) and binary_stdout_windows.cpp (_setmode).
#pragma once

namespace rollvex {

// Before anything is written to standard output.
void use_binary_stdout();

} // namespace rollvex
