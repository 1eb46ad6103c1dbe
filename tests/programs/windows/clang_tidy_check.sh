#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy on the Windows-only sources (the GDI surface and
# the window shell), read for the MinGW-w64 target from the cross build's compile commands.
# Usage: clang_tidy_check.sh CLANG_TIDY BUILD_DIR SOURCE_DIR CXX. Non-zero on any finding.
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: clang_tidy_check.sh CLANG_TIDY BUILD_DIR SOURCE_DIR CXX" >&2
    exit 2
fi
tidy=$1
build=$2
source=$3
cxx=$4

if [ ! -f "$build/compile_commands.json" ]; then
    echo "clang_tidy_check: no compile_commands.json in $build" >&2
    exit 2
fi

# clang finds the MinGW C headers by itself but not the cross compiler's libstdc++: its C++
# include folders are taken from the compiler and given in its order.
mapfile -t cxx_includes < <(echo | "$cxx" -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | grep '/c++' |
    sed 's/^ *//')
if [ ${#cxx_includes[@]} -eq 0 ]; then
    echo "clang_tidy_check: $cxx names no C++ include folder" >&2
    exit 2
fi
args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
for dir in "${cxx_includes[@]}"; do
    args+=("--extra-arg=-isystem$dir")
done

sources=("$source"/programs/windows/*.cpp "$source"/platform/*_windows.cpp)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The shell's headers are checked with its sources; the configuration's filter lacks programs/.
if ! "$tidy" -p "$build" "${args[@]}" --quiet \
    --header-filter='/(programs/windows|platform|drive|display|sim|controls)/[^/]*\.h$' "${sources[@]}" >"$log" 2>&1 ||
    grep -q -E '(warning|error):' "$log"; then
    grep -v -E '^[0-9]+ warnings? generated\.$' "$log" >&2 || true
    echo "clang_tidy_check: clang-tidy found faults" >&2
    exit 1
fi
echo "clang_tidy_check: clean on ${#sources[@]} files"
