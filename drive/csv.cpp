// CSV rows of the state, formatted straight into the output buffer: the tick number, its
// simulated time, then one column per field of the state's table.
#include "drive/csv.h"

#include <charconv>

#include "drive/number_format.h"
#include "sim/state_fields.h"

namespace rollvex {

namespace {

char* format_count(char* out, std::uint64_t value) {
    return std::to_chars(out, out + number_max, value).ptr;
}

std::string make_header() {
    std::string header = "tick,time";
    for (std::size_t i = 0; i < state_field_count; ++i) {
        header += ',';
        header += state_fields[i].name;
    }
    header += '\n';
    return header;
}

} // namespace

const std::string& csv_header() {
    static const std::string header = make_header();
    return header;
}

char* format_tick_time(char* out, std::uint64_t tick) {
    char* p = format_count(out, tick / ticks_per_second);
    const unsigned hundredths = static_cast<unsigned>(tick % ticks_per_second);
    *p++ = '.';
    *p++ = static_cast<char>('0' + hundredths / 10);
    *p++ = static_cast<char>('0' + hundredths % 10);
    return p;
}

std::size_t format_csv_row(char* out, std::uint64_t tick, const AppState& state) {
    char* p = format_count(out, tick);
    *p++ = ',';
    p = format_tick_time(p, tick);
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        *p++ = ',';
        switch (f.kind) {
        case FieldKind::single:
            p = format_single(p, single_value(f, state));
            break;
        case FieldKind::double_precision:
            p = format_double(p, double_value(f, state));
            break;
        case FieldKind::flag:
            *p++ = flag_value(f, state) ? '1' : '0';
            break;
        case FieldKind::count:
            p = format_count(p, count_value(f, state));
            break;
        }
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

} // namespace rollvex
