// Writing the recorded script and the CSV rows.
#include "drive/session_files.h"

#include <cstdio>
#include <cstring>

#include "drive/csv.h"
#include "drive/script.h"

namespace rollvex {

namespace {

bool recording(const SessionFiles& files) {
    return files.script.file != nullptr;
}

bool writing_rows(const SessionFiles& files) {
    return files.csv_out.file != nullptr;
}

void flush_ticks(SessionFiles& files) {
    if (recording(files) && files.pending_ticks > 0) {
        std::fputs(format_command(Command{files.pending_ticks, 0, CommandKind::tick}).c_str(),
                   files.script.file);
    }
    files.pending_ticks = 0;
}

} // namespace

bool open_session_files(SessionFiles& files, const std::string& script_path,
                        const std::string& csv_path, std::string& message) {
    if (!script_path.empty()) {
        if (!open_staged(files.script, script_path, message)) {
            return false;
        }
        std::fputs("# A session of the rollvex window, for rollvex-trace.\n", files.script.file);
    }
    if (csv_path == "-") {
        // Streamed: each row goes out, flushed, as its tick ends, for a reader to follow.
        files.csv_streamed = true;
        open_output(files.csv_out, stdout);
        output_text(files.csv_out, csv_header());
        finish_output(files.csv_out);
    } else if (!csv_path.empty()) {
        if (!open_staged(files.csv, csv_path, message)) {
            abandon_session_files(files);
            return false;
        }
        open_output(files.csv_out, files.csv.file);
        output_text(files.csv_out, csv_header());
    }
    return true;
}

void record_key(SessionFiles& files, std::uint32_t key_code) {
    if (!recording(files)) {
        return;
    }
    flush_ticks(files);
    std::fputs(format_command(Command{1, key_code, CommandKind::key}).c_str(), files.script.file);
}

void record_control(SessionFiles& files, Control control, float value) {
    if (!recording(files)) {
        return;
    }
    flush_ticks(files);
    std::fputs(format_command(set_command(control, value)).c_str(), files.script.file);
}

void record_tick(SessionFiles& files, const AppState& state) {
    ++files.ticks;
    ++files.pending_ticks;
    if (writing_rows(files)) {
        if (char* out = output_room(files.csv_out, csv_row_max)) {
            output_commit(files.csv_out, format_csv_row(out, files.ticks, state));
        }
        if (files.csv_streamed) {
            finish_output(files.csv_out);
        }
    }
}

void write_pending(SessionFiles& files) {
    flush_ticks(files);
    if (writing_rows(files)) {
        finish_output(files.csv_out);
    }
}

bool commit_session_files(SessionFiles& files, std::string& message) {
    bool ok = true;
    if (recording(files)) {
        flush_ticks(files);
        if (!commit_staged(files.script, message)) {
            ok = false;
        }
    }
    if (writing_rows(files)) {
        if (!finish_output(files.csv_out)) {
            // The buffer's own reason is more precise than the stream's state.
            if (ok) {
                const char* why =
                    files.csv_out.error != 0 ? std::strerror(files.csv_out.error) : "write error";
                message = files.csv_streamed
                              ? std::string("cannot write the rows to standard output: ") + why
                              : cannot_write(files.csv.path, why);
            }
            abandon_staged(files.csv);
            return false;
        }
        if (files.csv_streamed) {
            return ok;
        }
        std::string csv_message;
        if (!commit_staged(files.csv, csv_message)) {
            if (ok) {
                message = csv_message;
            }
            ok = false;
        }
    }
    return ok;
}

void abandon_session_files(SessionFiles& files) {
    abandon_staged(files.script);
    abandon_staged(files.csv);
}

} // namespace rollvex
