// Standard output in binary mode, so that rows end in "\n" alone on every platform and the
// Windows tool's output compares byte for byte with the others'. One implementation per
// platform under app/.
#pragma once

// Before anything is written to standard output.
void use_binary_stdout();
