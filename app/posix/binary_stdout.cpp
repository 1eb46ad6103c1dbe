// POSIX standard output has no text mode: nothing to change.
#include "tools/trace/binary_stdout.h"

void use_binary_stdout() {}
