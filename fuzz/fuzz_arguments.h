// Command lines from fuzz input: the bytes split at NULs into at most a given number of
// arguments (the program name not included), any other byte kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> fuzz_arguments(const std::uint8_t* data, std::size_t size,
                                               std::size_t max_arguments) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (args.size() == max_arguments) {
                break;
            }
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    return args;
}
