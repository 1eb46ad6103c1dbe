// Trace script reading: lines split into words, commands checked and their total work counted.
#include "drive/script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "controls/key_names.h"
#include "drive/number_format.h"

namespace rollvex {

namespace {

constexpr std::size_t quoted_bytes = 40;
constexpr std::size_t max_words = 4; // one more than any command takes, to name the extra one

// Space, tab, CR (so CR LF line ends work), vertical tab and form feed separate words.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

int digit_value(char c, unsigned base) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16) {
        char l = ascii_lower(c);
        if (l >= 'a' && l <= 'f') {
            return l - 'a' + 10;
        }
    }
    return -1;
}

bool fail(ScriptReader& reader, std::string message) {
    reader.failed = true;
    reader.error.line = reader.line;
    reader.error.message = std::move(message);
    return false;
}

bool parse_count(std::string_view word, std::uint64_t& count, std::string& message) {
    switch (parse_unsigned(word, 10, max_count, count)) {
    case NumberResult::ok:
        return true;
    case NumberResult::too_large:
        message =
            "count " + quote_word(word) + " too large (at most " + std::to_string(max_count) + ")";
        return false;
    case NumberResult::not_a_number:
        break;
    }
    message = "count " + quote_word(word) + " is not a non-negative whole number";
    return false;
}

// Splits the command part of a line into at most max_words words.
std::size_t split_words(std::string_view text, std::string_view (&words)[max_words]) {
    std::size_t n = 0;
    std::size_t i = 0;
    while (n < max_words) {
        while (i < text.size() && is_space(text[i])) {
            ++i;
        }
        if (i == text.size()) {
            break;
        }
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) {
            ++i;
        }
        words[n++] = text.substr(start, i - start);
    }
    return n;
}

bool add_command(ScriptReader& reader, Command command) {
    std::uint64_t work = command.kind == CommandKind::tap ? 2 * command.count : command.count;
    // Both terms are at most 2 * max_total_work, so the sum cannot wrap.
    if (reader.total_work + work > max_total_work) {
        return fail(reader, "the script asks for more than " + std::to_string(max_total_work) +
                                " key events and ticks in all");
    }
    if (command.count == 0) {
        return true;
    }
    if (reader.commands.size() >= reader.command_limit) {
        return fail(reader, "more than " + std::to_string(reader.command_limit) + " commands");
    }
    reader.total_work += work;
    reader.commands.push_back(command);
    return true;
}

// A control's value: a decimal number (as C's strtof reads it: 0.07, -1e-3, 35) rounded to the
// nearest float, inside the control's range.
bool parse_control_value(const ControlInfo& info, std::string_view word, float& value,
                         std::string& message) {
    const char* end = word.data() + word.size();
    const std::from_chars_result r = read_single(word.data(), end, value);
    const bool finite_text = r.ec != std::errc::invalid_argument && r.ptr == end &&
                             std::isfinite(value) && word.find_first_of("nNiI") == word.npos;
    if (!finite_text || r.ec == std::errc::result_out_of_range) {
        message = std::string(info.name) + " value " + quote_word(word) +
                  " is not a decimal number in the float range";
        return false;
    }
    const std::string fault = control_value_fault(info.control, static_cast<double>(value));
    if (!fault.empty()) {
        message = std::string(info.name) + " value " + quote_word(word) + fault;
        return false;
    }
    return true;
}

// "set CONTROL VALUE".
bool parse_set(ScriptReader& reader, const std::string_view (&words)[max_words], std::size_t n) {
    if (n < 2) {
        return fail(reader, "missing control after 'set' (" + control_names_text() + ")");
    }
    const ControlInfo* info = find_control(words[1]);
    if (info == nullptr) {
        return fail(reader,
                    "unknown control " + quote_word(words[1]) + " (" + control_names_text() + ")");
    }
    if (n < 3) {
        return fail(reader, "missing value after 'set " + std::string(info->name) + "'");
    }
    if (n > 3) {
        return fail(reader, "unexpected word " + quote_word(words[3]) + " after the value");
    }
    float value = 0.0f;
    std::string message;
    if (!parse_control_value(*info, words[2], value, message)) {
        return fail(reader, message);
    }
    return add_command(reader, set_command(info->control, value));
}

bool parse_line(ScriptReader& reader, std::string_view text) {
    std::string_view words[max_words];
    std::size_t n = split_words(text, words);
    if (n == 0) {
        return true;
    }
    Command command;
    std::size_t count_at = 1;
    if (equal_any_case(words[0], "set")) {
        return parse_set(reader, words, n);
    }
    if (equal_any_case(words[0], "tick")) {
        command.kind = CommandKind::tick;
    } else if (equal_any_case(words[0], "key") || equal_any_case(words[0], "tap")) {
        command.kind = equal_any_case(words[0], "key") ? CommandKind::key : CommandKind::tap;
        if (n < 2) {
            return fail(reader, "missing key after " + quote_word(words[0]));
        }
        std::string message;
        if (!parse_key(words[1], command.key_code, message)) {
            return fail(reader, message);
        }
        count_at = 2;
    } else {
        return fail(reader, "unknown command " + quote_word(words[0]) +
                                " (expected key, tap, tick or set)");
    }
    if (n > count_at) {
        std::string message;
        if (!parse_count(words[count_at], command.count, message)) {
            return fail(reader, message);
        }
    }
    if (n > count_at + 1) {
        return fail(reader,
                    "unexpected word " + quote_word(words[count_at + 1]) + " after the count");
    }
    return add_command(reader, command);
}

bool end_line(ScriptReader& reader) {
    bool ok = parse_line(reader, reader.pending);
    reader.pending.clear();
    reader.in_comment = false;
    if (ok) {
        ++reader.line;
    }
    return ok;
}

} // namespace

Command set_command(Control control, float value) {
    Command command;
    command.kind = CommandKind::set;
    command.control = control;
    std::memcpy(&command.key_code, &value, sizeof value);
    return command;
}

float set_value(const Command& command) {
    float value = 0.0f;
    std::memcpy(&value, &command.key_code, sizeof value);
    return value;
}

NumberResult parse_unsigned(std::string_view digits, unsigned base, std::uint64_t limit,
                            std::uint64_t& value) {
    if (digits.empty()) {
        return NumberResult::not_a_number;
    }
    std::uint64_t v = 0;
    bool too_large = false;
    for (char c : digits) {
        int d = digit_value(c, base);
        if (d < 0) {
            return NumberResult::not_a_number;
        }
        if (!too_large) {
            // limit is far below 2^64 / 16, so v * base + d cannot wrap while v <= limit.
            v = v * base + static_cast<unsigned>(d);
            too_large = v > limit;
        }
    }
    if (too_large) {
        return NumberResult::too_large;
    }
    value = v;
    return NumberResult::ok;
}

namespace {

// Quoted in '...': printable ASCII as it is, a quote, a backslash and control bytes as \xNN;
// bytes above ASCII as \xNN too unless kept; cut after `limit` bytes with "...".
std::string quoted(std::string_view text, std::size_t limit, bool keep_high) {
    std::string out = "'";
    std::size_t shown = text.size() < limit ? text.size() : limit;
    for (std::size_t i = 0; i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') || (keep_high && c >= 0x80)) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (shown < text.size()) {
        out += "...";
    }
    out += "'";
    return out;
}

} // namespace

std::string quote_word(std::string_view word) {
    return quoted(word, quoted_bytes, false);
}

std::string quote_name(std::string_view name) {
    return quoted(name, name.size(), true);
}

bool parse_key(std::string_view word, std::uint32_t& code, std::string& message) {
    // A sign makes the word a (bad) code rather than an unknown name.
    if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '+')) {
        bool hex = word.size() >= 2 && word[0] == '0' && ascii_lower(word[1]) == 'x';
        std::uint64_t value = 0;
        switch (parse_unsigned(hex ? word.substr(2) : word, hex ? 16 : 10, 0xFFFFFFFFu, value)) {
        case NumberResult::ok:
            code = static_cast<std::uint32_t>(value);
            return true;
        case NumberResult::too_large:
            message = "key code " + quote_word(word) + " does not fit 32 bits";
            return false;
        case NumberResult::not_a_number:
            break;
        }
        message = "bad key code " + quote_word(word) + " (expected decimal or 0x hex digits)";
        return false;
    }
    if (const KeyName* k = find_key_name(word)) {
        code = k->code;
        return true;
    }
    message = "unknown key name " + quote_word(word);
    return false;
}

namespace {

// One byte of the script after the byte-order mark.
bool read_byte(ScriptReader& reader, char c) {
    if (reader.after_cr) {
        reader.after_cr = false;
        // CR LF ends a line; a CR before anything else is a line end of its own, which would
        // otherwise join the whole file into one line.
        if (c != '\n') {
            return fail(reader, "a line ends in CR alone (old Mac line ends): save the script "
                                "with LF or CR LF line ends");
        }
    }
    if (c == '\r') {
        reader.after_cr = true;
    }
    if (c == '\n') {
        return end_line(reader);
    }
    if (reader.in_comment) {
        return true;
    }
    if (c == '#') {
        reader.in_comment = true;
    } else if (reader.pending.size() == max_line_bytes) {
        return fail(reader, "line too long (more than " + std::to_string(max_line_bytes) +
                                " bytes before any comment)");
    } else {
        reader.pending += c;
    }
    return true;
}

// Ends the start before a whole byte-order mark: the bytes held as its beginning are read as
// ordinary bytes. Only while bom_matched is short of the whole mark.
bool replay_held_start(ScriptReader& reader) {
    const std::size_t held = reader.bom_matched;
    reader.bom_matched = utf8_bom_bytes; // the start is over
    for (std::size_t i = 0; i < held; ++i) {
        if (!read_byte(reader, utf8_bom[i])) {
            return false;
        }
    }
    return true;
}

// The byte-order mark is taken only at the very start; a start that only looks like one for a
// byte or two is read as ordinary bytes.
bool read_start_byte(ScriptReader& reader, char c) {
    if (c == utf8_bom[reader.bom_matched]) {
        ++reader.bom_matched;
        return true;
    }
    return replay_held_start(reader) && read_byte(reader, c);
}

} // namespace

bool read_script_bytes(ScriptReader& reader, const char* data, std::size_t size) {
    if (reader.failed) {
        return false;
    }
    // Counted before reading, so that endless input stops at the bound and not at memory's end.
    const std::uint64_t room =
        reader.bytes < reader.byte_limit ? reader.byte_limit - reader.bytes : 0;
    const bool over = size > room;
    const std::size_t n = over ? static_cast<std::size_t>(room) : size;
    reader.bytes += n;
    std::size_t i = 0;
    for (; i < n && reader.bom_matched < utf8_bom_bytes; ++i) {
        if (!read_start_byte(reader, data[i])) {
            return false;
        }
    }
    for (; i < n; ++i) {
        const char c = data[i];
        // Two short cuts for what long input is mostly made of, each doing what read_byte
        // would: a byte inside a comment, and the end of a blank line.
        if (!reader.after_cr) {
            if (reader.in_comment && c != '\n' && c != '\r') {
                continue;
            }
            if (c == '\n' && reader.pending.empty()) {
                reader.in_comment = false;
                ++reader.line;
                continue;
            }
        }
        if (!read_byte(reader, c)) {
            return false;
        }
    }
    if (over) {
        return fail(reader, "script longer than " + std::to_string(reader.byte_limit) +
                                " bytes (blank lines and comments count too)");
    }
    return true;
}

bool finish_script(ScriptReader& reader) {
    if (reader.failed) {
        return false;
    }
    // A start that was the first byte or two of the mark and then ended is ordinary text.
    if (reader.bom_matched < utf8_bom_bytes && !replay_held_start(reader)) {
        return false;
    }
    return end_line(reader);
}

bool parse_script(std::string_view text, std::vector<Command>& commands, ScriptError& error) {
    ScriptReader reader;
    if (!read_script_bytes(reader, text.data(), text.size()) || !finish_script(reader)) {
        error = reader.error;
        return false;
    }
    commands = std::move(reader.commands);
    return true;
}

std::string format_command(const Command& command) {
    if (command.kind == CommandKind::set) {
        char text[64];
        std::snprintf(text, sizeof text, "set %.*s %.9g\n",
                      static_cast<int>(control_info(command.control).name.size()),
                      control_info(command.control).name.data(),
                      static_cast<double>(set_value(command)));
        return text;
    }
    std::string line = command.kind == CommandKind::key   ? "key"
                       : command.kind == CommandKind::tap ? "tap"
                                                          : "tick";
    if (command.kind != CommandKind::tick) {
        line += ' ';
        if (const KeyName* named = find_key_code(command.key_code)) {
            line += named->name;
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(command.key_code));
            line += code;
        }
    }
    if (command.count != 1 || command.kind == CommandKind::tick) {
        line += ' ' + std::to_string(command.count);
    }
    line += '\n';
    return line;
}

} // namespace rollvex
