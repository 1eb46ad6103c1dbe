// The script reader: good lines, every fault with its line, pieces split anywhere, limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "controls/key_names.h"
#include "drive/script.h"

using namespace rollvex;

namespace {

std::string single_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string describe(const std::vector<Command>& commands) {
    std::ostringstream out;
    for (const Command& c : commands) {
        if (c.kind == CommandKind::set) {
            out << "set " << control_info(c.control).name << " " << single_text(set_value(c))
                << ";";
            continue;
        }
        const char* kind = c.kind == CommandKind::key   ? "key"
                           : c.kind == CommandKind::tap ? "tap"
                                                        : "tick";
        out << kind;
        if (c.kind != CommandKind::tick) {
            out << " 0x" << std::hex << c.key_code << std::dec;
        }
        out << " " << c.count << ";";
    }
    return out.str();
}

} // namespace

TEST(TraceScript, GoodLinesGiveTheirCommands) {
    struct Case {
        std::string script;
        std::string commands;
    };
    const Case cases[] = {
        {"tick", "tick 1;"},
        {"tick 5", "tick 5;"},
        {"TiCk 3", "tick 3;"},
        {"key up", "key 0x26 1;"},
        {"key UP 3", "key 0x26 3;"},
        {"tap Esc", "tap 0x1b 1;"},
        {"tap pgdn 2\ntap PgUp", "tap 0x22 2;tap 0x21 1;"},
        {"key 0x2e", "key 0x2e 1;"},
        {"key 0X2E 2", "key 0x2e 2;"},
        {"key 46", "key 0x2e 1;"},
        {"key 007", "key 0x7 1;"}, // leading zeros are decimal, not octal
        {"key 4294967295", "key 0xffffffff 1;"},
        {"key 0xFFFFFFFF", "key 0xffffffff 1;"},
        {"key 0x00000000000000041", "key 0x41 1;"},
        {"key up 0\ntick 0", ""}, // a count of 0 does nothing
        {"  tick\t2   # two ticks", "tick 2;"},
        {"tick 2#no space before the comment", "tick 2;"},
        {"# only a comment\n\n   \n\t\n", ""},
        {"", ""},
        {"tick\r\nkey up\r\n", "tick 1;key 0x26 1;"}, // CR LF line ends
        {"tick\n\n\ntick 2\n", "tick 1;tick 2;"},
        {"tick 10000000000", "tick 10000000000;"}, // the largest count
        {"tick 000000000000000000000000000000007", "tick 7;"},
        {"\vtick\f", "tick 1;"},
        {"tick # " + std::string(100000, 'x'), "tick 1;"}, // comments may be of any length
        {"tick #" + std::string("\0\xff\xfe\x01", 4), "tick 1;"},
        {"tick" + std::string(4092, ' '), "tick 1;"},  // exactly the longest command part
        {"set steer 0.07", "set steer 0.0700000003;"}, // the nearest float
        {"SET Throttle 35\nset brake 100", "set throttle 35;set brake 100;"},
        {"set brake 0.5e1", "set brake 5;"},
        {"set steer -0", "set steer -0;"},
        {"set steer 0.883572876\nset steer -.883572876",
         "set steer 0.883572876;set steer -0.883572876;"},
        {"set front_slip 1 # on\nset rear_slip 0", "set front_slip 1;set rear_slip 0;"},
        {"set throttle 100.000001", "set throttle 100;"}, // rounds to 100 as a float
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        ScriptError error;
        EXPECT_TRUE(parse_script(c.script, commands, error))
            << quote_word(c.script) << ": line " << error.line << ": " << error.message;
        EXPECT_EQ(describe(commands), c.commands) << quote_word(c.script);
    }
}

TEST(TraceScript, EveryKeyNameInAnyCase) {
    for (std::size_t i = 0; i < key_name_count; ++i) {
        const KeyName& c = key_names[i];
        std::string upper(c.name);
        for (char& ch : upper) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        for (const std::string& name : {std::string(c.name), upper}) {
            std::uint32_t code = 0;
            std::string message;
            EXPECT_TRUE(parse_key(name, code, message)) << name << ": " << message;
            EXPECT_EQ(code, c.code) << name;
        }
    }
}

TEST(TraceScript, BadLinesNameTheLineAndTheFault) {
    struct Case {
        std::string script;
        std::uint64_t line;
        std::string message;
    };
    const std::string total =
        "the script asks for more than 10000000000 key events and ticks in all";
    const Case cases[] = {
        {"jump", 1, "unknown command 'jump' (expected key, tap, tick or set)"},
        {"tick\n# fine\nkey foo\ntick", 3, "unknown key name 'foo'"},
        {"key", 1, "missing key after 'key'"},
        {"TAP   # no key", 1, "missing key after 'TAP'"},
        {"tick 1 2", 1, "unexpected word '2' after the count"},
        {"key up 1 2 3", 1, "unexpected word '2' after the count"},
        {"tick -1", 1, "count '-1' is not a non-negative whole number"},
        {"tick +1", 1, "count '+1' is not a non-negative whole number"},
        {"tick 1.5", 1, "count '1.5' is not a non-negative whole number"},
        {"tick 1e3", 1, "count '1e3' is not a non-negative whole number"},
        {"tick 0x10", 1, "count '0x10' is not a non-negative whole number"},
        {"key up two", 1, "count 'two' is not a non-negative whole number"},
        {"tick 10000000001", 1, "count '10000000001' too large (at most 10000000000)"},
        {"tick 1000000000000000000000000000000", 1,
         "count '1000000000000000000000000000000' too large (at most 10000000000)"},
        {"tick 18446744073709551617", 1,
         "count '18446744073709551617' too large (at most 10000000000)"}, // 2^64 + 1 would wrap
        {"key 4294967296", 1, "key code '4294967296' does not fit 32 bits"},
        {"key 0x100000000", 1, "key code '0x100000000' does not fit 32 bits"},
        {"key 99999999999999999999999", 1,
         "key code '99999999999999999999999' does not fit 32 bits"},
        {"key 0x", 1, "bad key code '0x' (expected decimal or 0x hex digits)"},
        {"key 0xg1", 1, "bad key code '0xg1' (expected decimal or 0x hex digits)"},
        {"key 12a", 1, "bad key code '12a' (expected decimal or 0x hex digits)"},
        {"key -1", 1, "bad key code '-1' (expected decimal or 0x hex digits)"},
        {"key escape", 1, "unknown key name 'escape'"},
        {"tick\r\nbogus\r\n", 2, "unknown command 'bogus' (expected key, tap, tick or set)"},
        {std::string("tick\0", 5), 1,
         "unknown command 'tick\\x00' (expected key, tap, tick or set)"},
        {"\xff\xfe\x80", 1, "unknown command '\\xff\\xfe\\x80' (expected key, tap, tick or set)"},
        {"key 'up'", 1, "unknown key name '\\x27up\\x27'"},
        {std::string(100, 'a'), 1,
         "unknown command '" + std::string(40, 'a') + "...' (expected key, tap, tick or set)"},
        {"tick\n" + std::string(4097, ' ') + "tick", 2,
         "line too long (more than 4096 bytes before any comment)"},
        {"tick 4000000000\ntick 4000000000\ntick 4000000000\n", 3, total},
        {"tap up 5000000001", 1, total}, // a tap is two events
        {"tick 10000000000\nkey up", 2, total},
        {"tick 1\ntick 1\nthen", 3, "unknown command 'then' (expected key, tap, tick or set)"},
        {"set", 1, "missing control after 'set' (steer, throttle, brake, front_slip, rear_slip)"},
        {"set wheel 1", 1,
         "unknown control 'wheel' (steer, throttle, brake, front_slip, rear_slip)"},
        {"set steer", 1, "missing value after 'set steer'"},
        {"set steer 0.1 2", 1, "unexpected word '2' after the value"},
        {"set steer nan", 1, "steer value 'nan' is not a decimal number in the float range"},
        {"set throttle inf", 1, "throttle value 'inf' is not a decimal number in the float range"},
        {"set steer 0x1p-3", 1, "steer value '0x1p-3' is not a decimal number in the float range"},
        {"set steer 1e999", 1, "steer value '1e999' is not a decimal number in the float range"},
        {"set steer +0.1", 1, "steer value '+0.1' is not a decimal number in the float range"},
        {"set steer 0.1rad", 1, "steer value '0.1rad' is not a decimal number in the float range"},
        {"set steer 0.88357294", 1,
         "steer value '0.88357294' is outside -0.883572876 ... 0.883572876"},
        {"set throttle -1", 1, "throttle value '-1' is outside 0 ... 100"},
        {"set throttle 100.00001", 1, "throttle value '100.00001' is outside 0 ... 100"},
        {"set brake 101", 1, "brake value '101' is outside 0 ... 100"},
        {"set rear_slip 0.5", 1, "rear_slip value '0.5' is not 0 or 1"},
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        ScriptError error;
        EXPECT_FALSE(parse_script(c.script, commands, error)) << quote_word(c.script);
        EXPECT_EQ(error.line, c.line) << quote_word(c.script);
        EXPECT_EQ(error.message, c.message) << quote_word(c.script);
    }
}

TEST(TraceScript, FormattedCommandsReadBackAsThemselves) {
    // Values that need all nine digits, the range's ends, a signed zero, and keys without names.
    const std::string script =
        "tick 1\ntick 1000000000\nkey up\ntap f12 3\nkey 0x41\ntap 0\nkey 4294967295 2\n"
        "set steer 0.1\nset steer -0.883572876\nset steer 1e-40\nset steer -0\n"
        "set throttle 33.3333333\nset brake 99.9999924\nset front_slip 1\nset rear_slip 0\n";
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script(script, commands, error)) << error.message;
    std::string formatted;
    for (const Command& c : commands) {
        formatted += format_command(c);
    }
    std::vector<Command> again;
    ASSERT_TRUE(parse_script(formatted, again, error)) << formatted << error.message;
    EXPECT_EQ(describe(again), describe(commands)) << formatted;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(again[i].key_code, commands[i].key_code) << format_command(commands[i]);
    }
}

TEST(TraceScript, PiecesSplitAnywhereReadLikeTheWhole) {
    const std::string script = "tap up 5\r\nkey delete # rear slip\n\ntick 300\nkey 0x25 2\ntick";
    std::vector<Command> whole;
    ScriptError error;
    ASSERT_TRUE(parse_script(script, whole, error));
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        ScriptReader reader;
        for (std::size_t at = 0; at < script.size(); at += piece) {
            std::size_t n = std::min(piece, script.size() - at);
            ASSERT_TRUE(read_script_bytes(reader, script.data() + at, n));
        }
        ASSERT_TRUE(finish_script(reader));
        EXPECT_EQ(describe(reader.commands), describe(whole)) << "pieces of " << piece;
        EXPECT_EQ(reader.total_work, 10u + 1 + 300 + 2 + 1);
    }
}

TEST(TraceScript, StopsAtTheFirstFault) {
    ScriptReader reader;
    const std::string first = "tick\nnope\n";
    EXPECT_FALSE(read_script_bytes(reader, first.data(), first.size()));
    const std::string more = "tick\nworse\n";
    EXPECT_FALSE(read_script_bytes(reader, more.data(), more.size()));
    EXPECT_FALSE(finish_script(reader));
    EXPECT_EQ(reader.error.line, 2u);
    EXPECT_EQ(reader.error.message, "unknown command 'nope' (expected key, tap, tick or set)");
}

TEST(TraceScript, CommandLimitCountsCommandsNotLines) {
    ScriptReader reader;
    reader.command_limit = 3;
    const std::string ok = "tick\n# comment\n\ntick 0\nkey up\ntap up\n";
    ASSERT_TRUE(read_script_bytes(reader, ok.data(), ok.size()));
    EXPECT_EQ(reader.commands.size(), 3u);
    const std::string over = "tick\n";
    EXPECT_FALSE(read_script_bytes(reader, over.data(), over.size()));
    EXPECT_EQ(reader.error.line, 7u);
    EXPECT_EQ(reader.error.message, "more than 3 commands");
}

TEST(TraceScript, AMillionLinesAreRead) {
    std::string script;
    for (int i = 0; i < 1000000; ++i) {
        script += (i % 2 == 0) ? "key up\n" : "tick\n";
    }
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script(script, commands, error)) << error.message;
    EXPECT_EQ(commands.size(), 1000000u);
}

TEST(TraceScript, RandomBytesGiveAFaultOrCommandsNeverACrash) {
    std::mt19937 random(2018);
    for (int round = 0; round < 2000; ++round) {
        std::string script(random() % 300, '\0');
        for (char& c : script) {
            // Mostly script-like bytes, with every other byte value mixed in.
            const char alphabet[] = "tickeyapu 0123456789x#\n\r\t";
            c = (random() % 4 == 0) ? static_cast<char>(random() % 256)
                                    : alphabet[random() % (sizeof alphabet - 1)];
        }
        std::vector<Command> commands;
        ScriptError error;
        if (parse_script(script, commands, error)) {
            std::uint64_t work = 0;
            for (const Command& c : commands) {
                EXPECT_GT(c.count, 0u);
                work += c.kind == CommandKind::tap ? 2 * c.count : c.count;
            }
            EXPECT_LE(work, max_total_work);
        } else {
            EXPECT_GE(error.line, 1u);
            EXPECT_FALSE(error.message.empty());
            for (char c : error.message) {
                EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "unprintable byte in " << error.message;
            }
        }
    }
}

TEST(TraceScript, InputEdges) {
    struct Case {
        const char* what;
        std::string script;
        bool ok;
        std::string result; // the commands, or "LINE: message"
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::string cr_alone =
        "a line ends in CR alone (old Mac line ends): save the script with LF or CR LF line ends";
    const Case cases[] = {
        {"a byte-order mark", bom + "tick 2\nkey up\n", true, "tick 2;key 0x26 1;"},
        {"only a byte-order mark", bom, true, ""},
        {"a mark before a comment", bom + "# c\ntick", true, "tick 1;"},
        {"a second mark is text", bom + bom + "tick", false,
         "1: unknown command '\\xef\\xbb\\xbftick' (expected key, tap, tick or set)"},
        {"a mark on line 2 is text", "tick\n" + bom + "tick", false,
         "2: unknown command '\\xef\\xbb\\xbftick' (expected key, tap, tick or set)"},
        {"half a mark", "\xEF\xBBtick", false,
         "1: unknown command '\\xef\\xbbtick' (expected key, tap, tick or set)"},
        {"half a mark and the end", "\xEF\xBB", false,
         "1: unknown command '\\xef\\xbb' (expected key, tap, tick or set)"},
        {"CR alone between lines", "tap up 5\rtick 100\r", false, "1: " + cr_alone},
        {"CR alone after good lines", "tick\r\ntick\n# note\rtick\n", false, "3: " + cr_alone},
        {"CR alone after a mark", bom + "tick\r\r\n", false, "1: " + cr_alone},
        {"CR at the very end", "tick\r", true, "tick 1;"},
        {"CR LF after a mark", bom + "tick\r\ntick 3\r\n", true, "tick 1;tick 3;"},
    };
    for (const Case& c : cases) {
        // Whole, and byte by byte, which splits the mark and CR LF between pieces.
        for (bool bytewise : {false, true}) {
            ScriptReader reader;
            bool ok = true;
            if (bytewise) {
                for (std::size_t i = 0; i < c.script.size() && ok; ++i) {
                    ok = read_script_bytes(reader, &c.script[i], 1);
                }
            } else {
                ok = read_script_bytes(reader, c.script.data(), c.script.size());
            }
            ok = ok && finish_script(reader);
            EXPECT_EQ(ok, c.ok) << c.what;
            EXPECT_EQ(ok ? describe(reader.commands)
                         : std::to_string(reader.error.line) + ": " + reader.error.message,
                      c.result)
                << c.what << (bytewise ? " (byte by byte)" : "");
        }
    }
}

TEST(TraceScript, ByteLimitCountsEveryByte) {
    // Blank lines and comments count, so endless empty input ends at the bound.
    const std::string text = "tick\n\n\n# c\n"; // 11 bytes
    ScriptReader exact;
    exact.byte_limit = text.size();
    ASSERT_TRUE(read_script_bytes(exact, text.data(), text.size()));
    EXPECT_TRUE(finish_script(exact));

    ScriptReader over;
    over.byte_limit = text.size() - 1;
    EXPECT_FALSE(read_script_bytes(over, text.data(), text.size()));
    EXPECT_EQ(over.error.message,
              "script longer than 10 bytes (blank lines and comments count too)");
    EXPECT_EQ(over.error.line, 4u);

    ScriptReader endless;
    endless.byte_limit = 1000;
    const std::string blank(64, '\n');
    int pieces = 0;
    while (read_script_bytes(endless, blank.data(), blank.size())) {
        ++pieces;
        ASSERT_LT(pieces, 100);
    }
    EXPECT_EQ(pieces, 15); // 15 * 64 = 960 bytes fit, the 16th piece goes past 1000
    EXPECT_EQ(endless.bytes, 1000u);
    EXPECT_EQ(max_script_bytes, 268435456u);
}

TEST(TraceScript, QuotedWordsArePrintableAndCut) {
    EXPECT_EQ(quote_word("up"), "'up'");
    EXPECT_EQ(quote_word(""), "''");
    EXPECT_EQ(quote_word("a\\b'c"), "'a\\x5cb\\x27c'");
    EXPECT_EQ(quote_word(std::string("\0\x7f\x1b", 3)), "'\\x00\\x7f\\x1b'");
    EXPECT_EQ(quote_word(std::string(40, 'z')), "'" + std::string(40, 'z') + "'");
    EXPECT_EQ(quote_word(std::string(41, 'z')), "'" + std::string(40, 'z') + "...'");
}

// The writer's lines read back as the commands they were made from.
TEST(TraceScript, WrittenCommandsReadBackAsThemselves) {
    struct Case {
        Command command;
        const char* line;
    };
    const Case cases[] = {
        {Command{1, 0x26, CommandKind::key}, "key up\n"},
        {Command{3, 0x70, CommandKind::tap}, "tap f1 3\n"},
        {Command{1, 0x41, CommandKind::key}, "key 0x41\n"},
        {Command{2, 0xFFFFFFFFu, CommandKind::tap}, "tap 0xFFFFFFFF 2\n"},
        {Command{1, 0, CommandKind::tick}, "tick 1\n"},
        {Command{123456789, 0, CommandKind::tick}, "tick 123456789\n"},
    };
    std::string script;
    std::vector<Command> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(format_command(c.command), c.line);
        script += format_command(c.command);
        expected.push_back(c.command);
    }
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script(script, commands, error)) << error.message;
    EXPECT_EQ(describe(commands), describe(expected));
}
