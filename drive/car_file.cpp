// The car file's reader: TOML parsed by toml++, then every key and value checked.
#include "drive/car_file.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

// toml++ compiled in without its assertions (cmake/tomlplusplus.cmake says why).
#if defined(ROLLVEX_TOML_NO_ASSERT)
#define TOML_ASSERT(expr) static_assert(true)
#endif
#include <toml++/toml.h>

#include "drive/file_read.h"
#include "drive/number_format.h"
#include "drive/script.h"

namespace rollvex {

namespace {

constexpr CarKeyRange positive = CarKeyRange::positive;

constexpr CarFileKey single(const char* name, const char* unit, const char* meaning,
                            CarKeyRange range, float CarType::*field) {
    return CarFileKey{name, unit, meaning, range, field, nullptr};
}

constexpr CarFileKey wide(const char* name, const char* unit, const char* meaning,
                          CarKeyRange range, double CarType::*field) {
    return CarFileKey{name, unit, meaning, range, nullptr, field};
}

} // namespace

const CarFileKey car_file_keys[] = {
    single("wheelbase", "m", "distance between the axles; half of it is the lever of the yaw speed",
           positive, &CarType::wheelbase),
    single("cg_to_front_axle", "m", "reference point forward to the front axle: lever of its force",
           positive, &CarType::cg_to_front_axle),
    single("cg_to_rear_axle", "m", "reference point back to the rear axle: lever of its force",
           positive, &CarType::cg_to_rear_axle),
    single("mass", "kg", "mass of the car", positive, &CarType::mass),
    single("inertia", "kg*m^2", "moment of inertia about the vertical axis", positive,
           &CarType::inertia),
    single("body_length", "m", "outline along the forward axis (drawing only)", positive,
           &CarType::body_length),
    single("body_width", "m", "outline across the car; the wheels sit on its sides (drawing only)",
           positive, &CarType::body_width),
    single("wheel_length", "m", "wheel outline along its rolling direction (drawing only)",
           positive, &CarType::wheel_length),
    single("wheel_width", "m", "wheel outline across (drawing only)", positive,
           &CarType::wheel_width),
    wide("front_load_share", "1",
         "share of the weight on the front axle (between 0 and 1); the rear carries the rest",
         CarKeyRange::fraction, &CarType::front_load_share),
    wide("cornering_front", "1/rad",
         "front lateral force per radian of slip angle, in front axle loads", positive,
         &CarType::cornering_front),
    wide("cornering_rear", "1/rad",
         "rear lateral force per radian of slip angle, in rear axle loads", positive,
         &CarType::cornering_rear),
    single("lateral_limit", "1", "largest lateral force of an axle, in its axle loads", positive,
           &CarType::lateral_limit),
    single("traction_per_unit", "N", "forward force per unit of throttle or brake (0 to 100)",
           positive, &CarType::traction_per_unit),
    wide("rolling_resistance", "N*s/m", "resistance per m/s along either body axis (may be 0)",
         CarKeyRange::non_negative, &CarType::rolling_resistance),
    wide("drag", "N*s^2/m^2", "resistance per (m/s)^2 along either body axis (may be 0)",
         CarKeyRange::non_negative, &CarType::drag),
    single("slipping_grip", "1",
           "factor on an axle's forces while its slip switch is set (may be 0)",
           CarKeyRange::non_negative, &CarType::slipping_grip),
};
const std::size_t car_file_key_count = sizeof car_file_keys / sizeof car_file_keys[0];

namespace {

// The whole file into text. False and a message when it cannot be opened or read, or is larger
// than car_file_max_bytes.
bool read_whole_file(const std::string& path, std::string& text, std::string& message) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        message = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bool too_large = false;
    const auto take = [&](const char* data, std::size_t size) {
        too_large = text.size() + size > car_file_max_bytes;
        if (!too_large) {
            text.append(data, size);
        }
        return !too_large;
    };
    bool ok = read_in_pieces(file, path, take, message);
    if (ok && too_large) {
        message = "cannot read " + path + ": larger than " + std::to_string(car_file_max_bytes) +
                  " bytes, not a car file";
        ok = false;
    }
    std::fclose(file);
    return ok;
}

template <typename T> std::string number_text(T value) {
    char buffer[number_max];
    return std::string(buffer, format_shortest(buffer, value));
}

const char* type_name(toml::node_type type) {
    switch (type) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    default:
        return "not a value";
    }
}

std::string key_list() {
    std::string list;
    for (std::size_t i = 0; i < car_file_key_count; ++i) {
        list += (i == 0 ? "" : ", ");
        list += car_file_keys[i].name;
    }
    return list;
}

// A TOML float's text from its first character: sign, digits, underscores, point, exponent.
// The underscores and a leading '+' are left out, as from_chars takes neither.
std::string float_digits(std::string_view text, const toml::source_position& at) {
    std::size_t i = 0;
    for (toml::source_index line = 1; line < at.line && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    // Columns count characters after a byte-order mark; the file holds ASCII outside comments.
    const std::string_view bom(utf8_bom, utf8_bom_bytes);
    if (at.line == 1 && text.substr(0, bom.size()) == bom) {
        i += bom.size();
    }
    std::string digits;
    for (i += at.column - 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_' || (c == '+' && digits.empty())) {
            continue;
        }
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
              c == '+' || c == '-')) {
            break;
        }
        digits += c;
    }
    return digits;
}

// What a value outside the range is, after the value's text.
std::string range_fault(CarKeyRange range) {
    switch (range) {
    case CarKeyRange::positive:
        return " is not positive";
    case CarKeyRange::non_negative:
        return " is negative";
    case CarKeyRange::fraction:
        return " is not between 0 and 1 (both excluded)";
    }
    return " is out of range";
}

// One key's value into its field of type. False and the fault (without the place) when it is
// not a finite number in the key's range at the field's precision. text is the whole file, for
// a float's digits. A zero is stored as +0: a -0 resistance would flip the sign of a zero force.
bool car_value(const toml::node& node, std::string_view text, const CarFileKey& key, CarType& type,
               std::string& fault) {
    if (const toml::value<std::int64_t>* integer = node.as_integer()) {
        std::int64_t v = integer->get();
        // Tested as an integer: a double of it could round a large one. No integer lies strictly
        // between 0 and 1.
        bool in_range = key.range == CarKeyRange::non_negative ? v >= 0 : v > 0;
        if (!in_range || key.range == CarKeyRange::fraction) {
            fault = std::to_string(v) + range_fault(key.range);
            return false;
        }
        // Every int64 lies inside the float range, and is converted straight from its value.
        if (key.single != nullptr) {
            type.*(key.single) = static_cast<float>(v);
        } else {
            type.*(key.wide) = static_cast<double>(v);
        }
        return true;
    }
    const toml::value<double>* floating = node.as_floating_point();
    if (floating == nullptr) {
        fault = std::string("not a number (") + type_name(node.type()) + ")";
        return false;
    }
    double v = floating->get();
    if (!std::isfinite(v)) {
        fault = std::string(std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf") + " is not finite";
        return false;
    }
    if (!car_key_in_range(key.range, v)) {
        fault = number_text(v) + range_fault(key.range);
        return false;
    }
    if (key.wide != nullptr) {
        type.*(key.wide) = v == 0.0 ? 0.0 : v;
        return true;
    }
    const std::string digits = float_digits(text, node.source().begin);
    float f = 0.0f;
    const std::from_chars_result read =
        read_single(digits.data(), digits.data() + digits.size(), f);
    const bool whole = read.ptr == digits.data() + digits.size();
    const std::string zero = number_text(v) + " is zero as a float (at least " +
                             number_text(std::numeric_limits<float>::denorm_min()) + ")";
    const bool zero_allowed = car_key_in_range(key.range, 0.0);
    if (read.ec == std::errc::result_out_of_range && whole) {
        // Rounded to infinity or to zero; the double tells which.
        if (v > 1.0) {
            fault = number_text(v) + " does not fit a float (the largest is " +
                    number_text(std::numeric_limits<float>::max()) + ")";
            return false;
        }
        if (!zero_allowed) {
            fault = zero;
            return false;
        }
        type.*(key.single) = 0.0f;
        return true;
    }
    if (read.ec != std::errc() || !whole) {
        // toml++ took these characters for a float: the two readers disagree on the form.
        fault = "cannot read " + quote_word(digits) + " as a float";
        return false;
    }
    if (!car_key_in_range(key.range, f)) { // only a positive key can be hit: f is zero
        fault = zero;
        return false;
    }
    type.*(key.single) = f == 0.0f ? 0.0f : f;
    return true;
}

const CarFileKey* find_key(std::string_view name) {
    for (std::size_t i = 0; i < car_file_key_count; ++i) {
        if (name == car_file_keys[i].name) {
            return &car_file_keys[i];
        }
    }
    return nullptr;
}

// Where a fault lies, to report the one nearest the start of the file.
struct Place {
    toml::source_index line = 0;
    toml::source_index column = 0;
};

bool before(const Place& a, const Place& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The first fault of the file's form that must not reach toml++, if any (false when there is
// none), with its place and its description:
// - a byte outside the ASCII range that is not in a comment. toml++ 3.3 tests such characters
//   for Unicode whitespace in a table that reaches undefined behaviour for many of them (U+00A1
//   to U+0499 among them, accented letters included); it reads comments without that test.
//   Keys and numbers are ASCII, so nothing a car file can use is lost, and a comment may still
//   hold a degree sign.
// - a key of more than car_file_max_key_parts dotted parts, or arrays and tables nested more
//   than car_file_max_nesting deep: toml++ reads both by recursion, one call a part or a level,
//   with no bound of its own on the parts, and a long enough key (35,000 parts in 70 kB)
//   overflows the stack. A key's parts are counted as the dots outside strings since the last
//   '=', ',', bracket, brace or line end, which counts a float's one dot as well.
// The scan follows the strings only to tell a '#' that starts a comment, or a dot or bracket
// of the form, from one inside a string; past a fault of the file's form the parser stops
// anyway.
bool find_unreadable(std::string_view text, Place& at, std::string& fault) {
    enum class In { code, comment, basic, literal, multi_basic, multi_literal };
    In in = In::code;
    const std::string_view bom(utf8_bom, utf8_bom_bytes);
    std::size_t i = text.substr(0, bom.size()) == bom ? bom.size() : 0;
    std::size_t line_start = i;
    toml::source_index line = 1;
    std::size_t dots = 0;
    std::size_t depth = 0;
    auto triple = [&](char q) { return text.substr(i, 3) == std::string(3, q); };
    auto here = [&] { return Place{line, static_cast<toml::source_index>(i - line_start + 1)}; };
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            line_start = i + 1;
            if (in != In::multi_basic && in != In::multi_literal) {
                in = In::code; // a one-line string ends here too (a fault the parser reports)
                dots = 0;
            }
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (in == In::comment) {
                continue;
            }
            at = here();
            fault = "a character outside ASCII (only comments may have them)";
            return true;
        }
        switch (in) {
        case In::code:
            if (c == '#') {
                in = In::comment;
            } else if (c == '"' || c == '\'') {
                bool multi = triple(c);
                in = c == '"' ? (multi ? In::multi_basic : In::basic)
                              : (multi ? In::multi_literal : In::literal);
                i += multi ? 2 : 0;
            } else if (c == '.') {
                if (++dots == car_file_max_key_parts) {
                    at = here();
                    fault = "a key of more than " + std::to_string(car_file_max_key_parts) +
                            " dotted parts (a car file's keys are single words)";
                    return true;
                }
            } else if (c == '=' || c == ',' || c == '[' || c == '{' || c == ']' || c == '}') {
                dots = 0;
                if (c == '[' || c == '{') {
                    if (++depth > car_file_max_nesting) {
                        at = here();
                        fault = "arrays and tables nested more than " +
                                std::to_string(car_file_max_nesting) + " deep";
                        return true;
                    }
                } else if ((c == ']' || c == '}') && depth > 0) {
                    --depth;
                }
            }
            break;
        case In::comment:
            break;
        case In::basic:
        case In::multi_basic:
            if (c == '\\') {
                // Past the escaped character; a newline or a byte outside ASCII after the
                // backslash is left for the next turn of the loop.
                if (i + 1 < text.size() && text[i + 1] != '\n' &&
                    static_cast<unsigned char>(text[i + 1]) < 0x80) {
                    ++i;
                }
            } else if (c == '"' && (in == In::basic || triple('"'))) {
                // A closing run of up to five quotes: the last three close the string.
                while (in == In::multi_basic && i + 1 < text.size() && text[i + 1] == '"') {
                    ++i;
                }
                in = In::code;
            }
            break;
        case In::literal:
        case In::multi_literal:
            if (c == '\'' && (in == In::literal || triple('\''))) {
                while (in == In::multi_literal && i + 1 < text.size() && text[i + 1] == '\'') {
                    ++i;
                }
                in = In::code;
            }
            break;
        }
    }
    return false;
}

} // namespace

double car_key_value(const CarFileKey& key, const CarType& type) {
    return key.single != nullptr ? static_cast<double>(type.*(key.single)) : type.*(key.wide);
}

bool car_key_in_range(CarKeyRange range, double value) {
    switch (range) {
    case CarKeyRange::positive:
        return value > 0.0;
    case CarKeyRange::non_negative:
        return value >= 0.0;
    case CarKeyRange::fraction:
        return value > 0.0 && value < 1.0;
    }
    return false;
}

bool load_car_file(const std::string& path, CarType& type, std::string& message) {
    if (path.empty()) {
        message = "the car file's name is empty";
        return false;
    }
    std::string text;
    if (!read_whole_file(path, text, message)) {
        return false;
    }
    Place unreadable;
    std::string fault;
    if (find_unreadable(text, unreadable, fault)) {
        message = path + ":" + std::to_string(unreadable.line) + ":" +
                  std::to_string(unreadable.column) + ": " + fault;
        return false;
    }
    toml::table table;
    try {
        table = toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        const toml::source_position& at = error.source().begin;
        message = path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                  ": TOML syntax error: " + std::string(error.description());
        return false;
    }

    // All keys are checked; the fault reported is the first in the file (the table's order is
    // the keys' sort order, not the file's).
    CarType result = type;
    bool failed = false;
    Place first;
    for (auto&& [key, node] : table) {
        std::string fault;
        Place at;
        const CarFileKey* known = find_key(key.str());
        if (known == nullptr) {
            at = Place{key.source().begin.line, key.source().begin.column};
            fault = "unknown key " + quote_word(key.str()) +
                    " (the keys, at the top level: " + key_list() + ")";
        } else if (!car_value(node, text, *known, result, fault)) {
            at = Place{node.source().begin.line, node.source().begin.column};
            fault.insert(0, std::string(known->name) + ": ");
        } else {
            continue;
        }
        if (!failed || before(at, first)) {
            failed = true;
            first = at;
            message = path + ":" + std::to_string(at.line) + ": ";
            message += fault;
        }
    }
    if (failed) {
        return false;
    }
    type = result;
    return true;
}

namespace {

// The parameter's key, or null with the message a file's unknown key gets (without its place).
const CarFileKey* known_key(std::string_view key, std::string& message) {
    const CarFileKey* known = find_key(key);
    if (known == nullptr) {
        message = "unknown key " + quote_word(key) + " (the keys: " + key_list() + ")";
    }
    return known;
}

// The value as its one line of a car file, read by the file's own rules: "KEY = NUMBER".
bool set_from_number(CarType& type, const CarFileKey& key, const std::string& number,
                     std::string& message) {
    const std::string text = std::string(key.name) + " = " + number + "\n";
    std::string fault = "cannot read " + quote_word(number) + " as a number";
    CarType result = type;
    try {
        const toml::table table = toml::parse(text, std::string_view("value"));
        const toml::node* node = table.get(key.name);
        if (node != nullptr && car_value(*node, text, key, result, fault)) {
            type = result;
            return true;
        }
    } catch (const toml::parse_error&) {
        // the fault above
    }
    message = std::string(key.name) + ": " + fault;
    return false;
}

} // namespace

bool set_car_parameter(CarType& type, std::string_view key, double value, std::string& message) {
    const CarFileKey* known = known_key(key, message);
    // The shortest digits that read back as the double: what a file holding the same number
    // would say (TOML writes inf and nan as C does).
    return known != nullptr && set_from_number(type, *known, number_text(value), message);
}

bool set_car_parameter(CarType& type, std::string_view key, std::int64_t value,
                       std::string& message) {
    const CarFileKey* known = known_key(key, message);
    return known != nullptr && set_from_number(type, *known, std::to_string(value), message);
}

} // namespace rollvex
