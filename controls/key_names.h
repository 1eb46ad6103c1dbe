// The keys that have names in trace scripts and recordings, with their virtual-key codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rollvex {

struct KeyName {
    std::string_view name; // lower case
    std::uint32_t code;
};

// Every key the handler gives an action, once each.
extern const KeyName key_names[];
extern const std::size_t key_name_count;

// ASCII lower case of one byte; other bytes stay as they are.
char ascii_lower(char c);

// Whether two words are equal ignoring ASCII case, as script commands and key names are read.
bool equal_any_case(std::string_view a, std::string_view b);

// The entry of a name in any case, or nullptr.
const KeyName* find_key_name(std::string_view name);

// The entry of a code, or nullptr for a code without a name.
const KeyName* find_key_code(std::uint32_t code);

} // namespace rollvex
