// Trace scripts: the commands, their limits, and a reader that checks a whole script before any
// of it runs. Portable: it is fed bytes and does no input or output of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/direct_controls.h"

namespace rollvex {

// Largest count one command may carry. With the total below it keeps a run to hours, not days.
constexpr std::uint64_t max_count = 10'000'000'000;

// Largest number of key events plus ticks in one script (a tap is two events). At about a
// million CSV rows per second this is a run of a few hours; beyond it a script is an error.
constexpr std::uint64_t max_total_work = 10'000'000'000;

// Largest number of commands kept (16 bytes each: with the list's growth at most 256 MB). Blank
// lines, comments and commands with a count of 0 do not count.
constexpr std::size_t max_commands = 10'000'000;

// Longest command part of a line, in bytes; a comment after it may be of any length.
constexpr std::size_t max_line_bytes = 4096;

// Largest whole script, in bytes, blank lines and comments included: room for max_commands
// commands of two dozen bytes each, and a bound on endless input (`yes ''`, a growing file)
// that is reached in well under a second.
constexpr std::uint64_t max_script_bytes = std::uint64_t{256} << 20;

// The UTF-8 byte-order mark some editors put at the start of a file; skipped there.
constexpr char utf8_bom[] = "\xEF\xBB\xBF";
constexpr std::size_t utf8_bom_bytes = 3;

enum class CommandKind : std::uint8_t {
    key,  // count events of key_code
    tap,  // count taps of key_code, each a press and a release
    tick, // count ticks
    set,  // one control set to a value (count is 1)
};

// A command: count events of one kind. A tap is a press and a release, two key events.
struct Command {
    std::uint64_t count = 1;
    std::uint32_t key_code = 0; // key and tap; for set, the value's float bits
    CommandKind kind = CommandKind::tick;
    Control control = Control::steer; // set only
};

// A set command, and its value back. The value must pass control_value_ok.
Command set_command(Control control, float value);
float set_value(const Command& command);

// The first fault of a script: its line (from 1) and what is wrong, without the line prefix.
struct ScriptError {
    std::uint64_t line = 0;
    std::string message;
};

// Reads a script in pieces of any size: lines may be split anywhere between two pieces.
// Stops at the first fault; after it, further pieces are ignored.
struct ScriptReader {
    std::vector<Command> commands;
    std::uint64_t total_work = 0; // key events plus ticks of the commands so far
    std::uint64_t line = 1;       // line being read
    std::string pending;          // command part of that line read so far
    bool in_comment = false;      // past a '#' on that line
    bool after_cr = false;        // the last byte was a CR: only LF (or the end) may follow
    std::uint64_t bytes = 0;      // bytes of the script read so far
    std::size_t bom_matched = 0;  // leading bytes that matched the byte-order mark so far
    bool failed = false;
    ScriptError error;
    std::size_t command_limit = max_commands;    // lowered only by tests
    std::uint64_t byte_limit = max_script_bytes; // lowered only by tests
};

// Feeds the next bytes of the script. Returns false once the script has a fault.
bool read_script_bytes(ScriptReader& reader, const char* data, std::size_t size);

// Ends the script (a last line without a newline is a line too). Returns false on a fault.
bool finish_script(ScriptReader& reader);

// A whole script at once: true and the commands, or false and the first fault.
bool parse_script(std::string_view text, std::vector<Command>& commands, ScriptError& error);

enum class NumberResult { ok, not_a_number, too_large };

// Digits only, in the base (10 or 16), at least one. Above the limit the reading stops growing
// instead of wrapping, so a count of 10^30 is "too large" and never an overflow.
NumberResult parse_unsigned(std::string_view digits, unsigned base, std::uint64_t limit,
                            std::uint64_t& value);

// One key operand: a name in any case or a code in decimal or 0x hex. False and a message
// when it is none of these.
bool parse_key(std::string_view word, std::uint32_t& code, std::string& message);

// The command as one script line, newline included, that the reader gives back as it is: the
// kind, the key's name (its code as 0xNN when it has none), and the count, left out after a
// single key event or tap: "key up", "tap f1 3", "key 0x41", "tick 1", "tick 12"; a set value
// with the digits that give the same float (%.9g): "set steer 0.0700000003".
std::string format_command(const Command& command);

// A word as quoted in a message: printable ASCII as it is, other bytes as \xNN, cut after
// 40 bytes with "..." so that a binary line gives a readable message.
std::string quote_word(std::string_view word);

// A file name or another text of the user's as quoted in a one-line message: whole, with
// control bytes, quotes and backslashes as \xNN (a newline in a name cannot break the line);
// bytes above ASCII as they are, so that a UTF-8 name reads as itself.
std::string quote_name(std::string_view name);

} // namespace rollvex
