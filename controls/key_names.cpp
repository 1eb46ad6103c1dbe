// The table of key names.
#include "controls/key_names.h"

#include "controls/keys.h"

namespace rollvex {

const KeyName key_names[] = {
    {"up", key::up},          {"down", key::down},   {"left", key::left},
    {"right", key::right},    {"shift", key::shift}, {"space", key::space},
    {"insert", key::insert},  {"delete", key::del},  {"f1", key::f1},
    {"f2", key::f2},          {"f12", key::f12},     {"pgup", key::page_up},
    {"pgdn", key::page_down}, {"esc", key::escape},
};

const std::size_t key_name_count = sizeof key_names / sizeof key_names[0];

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_any_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

const KeyName* find_key_name(std::string_view name) {
    for (std::size_t i = 0; i < key_name_count; ++i) {
        if (equal_any_case(name, key_names[i].name)) {
            return &key_names[i];
        }
    }
    return nullptr;
}

const KeyName* find_key_code(std::uint32_t code) {
    for (std::size_t i = 0; i < key_name_count; ++i) {
        if (key_names[i].code == code) {
            return &key_names[i];
        }
    }
    return nullptr;
}

} // namespace rollvex
