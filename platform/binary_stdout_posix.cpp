// POSIX standard output has no text mode: nothing to change.
#include "platform/binary_stdout.h"

namespace rollvex {

void use_binary_stdout() {}

} // namespace rollvex
