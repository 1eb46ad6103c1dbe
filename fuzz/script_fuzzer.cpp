// libFuzzer target over the trace script reader. The first byte picks how the rest is cut into
// pieces (1 to 16 bytes, or whole) and lowers the byte and command bounds so that they are
// reached; the second byte seeds the piece lengths. Read in pieces, a script must give exactly
// what it gives read whole: the same commands or the same fault at the same line. Commands
// always carry a count, their work stays within the bound, a set value stays within its range,
// the writer's lines read back as the same commands, and a fault's message is one line of
// printable ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drive/script.h"

using namespace rollvex;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "script fuzzer: %s\n", what.c_str());
    std::abort();
}

std::string describe(const ScriptReader& reader, bool ok) {
    if (!ok) {
        return "fault at " + std::to_string(reader.error.line) + ": " + reader.error.message;
    }
    std::string out;
    for (const Command& c : reader.commands) {
        out += std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.key_code) + " " +
               std::to_string(static_cast<int>(c.control)) + " " + std::to_string(c.count) + ";";
    }
    return out;
}

bool read_whole(ScriptReader& reader, const char* data, std::size_t size) {
    return read_script_bytes(reader, data, size) && finish_script(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned mode = data[0];
    unsigned seed = data[1];
    const char* text = reinterpret_cast<const char*>(data + 2);
    const std::size_t length = size - 2;

    auto configure = [&](ScriptReader& reader) {
        if (mode & 0x10) {
            reader.byte_limit = (mode & 0x0F) * 16u; // 0 ... 240 bytes
        }
        if (mode & 0x20) {
            reader.command_limit = (mode & 0x07) + 1u;
        }
    };
    ScriptReader whole;
    configure(whole);
    const bool whole_ok = read_whole(whole, text, length);

    ScriptReader pieces;
    configure(pieces);
    bool ok = true;
    for (std::size_t at = 0; at < length && ok;) {
        seed = seed * 1103515245u + 12345u;
        std::size_t n = (mode & 0x40) ? 1 + (seed >> 16) % 16 : length;
        n = n < length - at ? n : length - at;
        ok = read_script_bytes(pieces, text + at, n);
        at += n;
    }
    ok = ok && finish_script(pieces);
    if (ok != whole_ok || describe(pieces, ok) != describe(whole, whole_ok)) {
        fail("pieces give \"" + describe(pieces, ok) + "\", the whole \"" +
             describe(whole, whole_ok) + "\"");
    }
    if (whole_ok) {
        std::uint64_t work = 0;
        for (const Command& c : whole.commands) {
            if (c.count == 0 || c.count > max_count) {
                fail("a command with count " + std::to_string(c.count));
            }
            work += c.kind == CommandKind::tap ? 2 * c.count : c.count;
        }
        for (const Command& c : whole.commands) {
            if (c.kind == CommandKind::set && !control_value_ok(c.control, set_value(c))) {
                fail("a set value outside its range: " + format_command(c));
            }
        }
        if (work > max_total_work || work != whole.total_work) {
            fail("work " + std::to_string(work) + " against " + std::to_string(whole.total_work));
        }
        if (whole.commands.size() > whole.command_limit) {
            fail("more commands than the bound");
        }
        std::string written;
        for (const Command& c : whole.commands) {
            written += format_command(c);
        }
        ScriptReader again; // the bounds as they come: a value may be written longer
        if (!read_whole(again, written.data(), written.size()) ||
            describe(again, true) != describe(whole, true)) {
            fail("the written script \"" + written + "\" reads back as \"" + describe(again, true) +
                 "\"");
        }
    } else {
        if (whole.error.line < 1 || whole.error.message.empty()) {
            fail("a fault without line or message");
        }
        for (char c : whole.error.message) {
            if (c < 0x20 || c >= 0x7F) {
                fail("an unprintable byte in \"" + whole.error.message + "\"");
            }
        }
    }
    if (whole.bytes > whole.byte_limit) {
        fail("read past the byte bound");
    }
    return 0;
}
