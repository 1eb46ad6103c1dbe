// Row records built from the state's field table, so that a new field is a new column here too.
#include "columns.h"

#include <cstring>
#include <string>

#include "sim/state_fields.h"

namespace py = pybind11;

namespace rollvex::binding {

namespace {

const char* numpy_code(FieldKind kind) {
    switch (kind) {
    case FieldKind::single:
        return "<f4";
    case FieldKind::double_precision:
        return "<f8";
    case FieldKind::flag:
        return "?";
    case FieldKind::count:
        return "<u8";
    }
    return "";
}

std::size_t field_bytes(FieldKind kind) {
    switch (kind) {
    case FieldKind::single:
        return sizeof(float);
    case FieldKind::double_precision:
        return sizeof(double);
    case FieldKind::flag:
        return 1;
    case FieldKind::count:
        return sizeof(std::uint64_t);
    }
    return 0;
}

bool in_report(const StateField& f) {
    return f.time == FieldTime::in_step;
}

// One field's value at out, in the record's little-endian layout (the build is for
// little-endian hosts, as NumPy's "<" codes say).
unsigned char* put_field(unsigned char* out, const StateField& f, const AppState& state) {
    switch (f.kind) {
    case FieldKind::single: {
        const float v = single_value(f, state);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case FieldKind::double_precision: {
        const double v = double_value(f, state);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case FieldKind::flag:
        *out = flag_value(f, state) ? 1 : 0;
        break;
    case FieldKind::count: {
        const std::uint64_t v = count_value(f, state);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    }
    return out + field_bytes(f.kind);
}

py::dtype make_dtype(bool with_time, bool report_only) {
    py::list fields;
    if (with_time) {
        fields.append(py::make_tuple("tick", "<u8"));
        fields.append(py::make_tuple("time", "<f8"));
    }
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        if (!report_only || in_report(f)) {
            fields.append(py::make_tuple(f.name, numpy_code(f.kind)));
        }
    }
    return py::dtype::from_args(fields);
}

} // namespace

py::dtype row_dtype() {
    static py::dtype* dtype = new py::dtype(make_dtype(true, false)); // kept for the process
    return *dtype;
}

py::dtype report_dtype() {
    static py::dtype* dtype = new py::dtype(make_dtype(false, true));
    return *dtype;
}

std::size_t row_bytes() {
    std::size_t bytes = 2 * sizeof(std::uint64_t);
    for (std::size_t i = 0; i < state_field_count; ++i) {
        bytes += field_bytes(state_fields[i].kind);
    }
    return bytes;
}

void write_row(unsigned char* out, std::uint64_t tick, const AppState& state) {
    // The decimal tick / 100 read as a double: one correctly rounded division.
    const double time = static_cast<double>(tick) / 100.0;
    std::memcpy(out, &tick, sizeof tick);
    std::memcpy(out + sizeof tick, &time, sizeof time);
    out += sizeof tick + sizeof time;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        out = put_field(out, state_fields[i], state);
    }
}

void write_report(unsigned char* out, const AppState& state) {
    for (std::size_t i = 0; i < state_field_count; ++i) {
        if (in_report(state_fields[i])) {
            out = put_field(out, state_fields[i], state);
        }
    }
}

} // namespace rollvex::binding
