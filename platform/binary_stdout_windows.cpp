// The C runtime's standard output in binary mode: without it every "\n" is written as "\r\n".
#include "platform/binary_stdout.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace rollvex {

void use_binary_stdout() {
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace rollvex
