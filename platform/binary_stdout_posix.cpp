// POSIX standard output has no text mode: nothing to change.
#include "platform/binary_stdout.h"

void use_binary_stdout() {}
