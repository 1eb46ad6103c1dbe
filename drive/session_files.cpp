// Writing the recorded script and the CSV rows.
#include "drive/session_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "drive/csv.h"
#include "drive/script.h"

namespace rollvex {

namespace {

// A folder under the name would only fail the rename at the end, after the whole session: it is
// refused at the start. Opening for update neither creates nor changes a file.
bool names_a_folder(const std::string& path) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file != nullptr) {
        std::fclose(file);
        return false;
    }
    return errno == EISDIR;
}

// Opens one staged file, refusing a folder's name.
bool open_one(StagedFile& staged, const std::string& path, std::string& message) {
    if (names_a_folder(path)) {
        message = "cannot write '" + path + "': it is a folder";
        return false;
    }
    return open_staged(staged, path, message);
}

bool recording(const SessionFiles& files) {
    return files.script.file != nullptr;
}

bool writing_rows(const SessionFiles& files) {
    return files.csv.file != nullptr;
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
        if (!open_one(files.script, script_path, message)) {
            return false;
        }
        std::fputs("# A session of the rollvex window, for rollvex-trace.\n", files.script.file);
    }
    if (!csv_path.empty()) {
        if (!open_one(files.csv, csv_path, message)) {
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

void record_tick(SessionFiles& files, const AppState& state) {
    ++files.ticks;
    ++files.pending_ticks;
    if (writing_rows(files)) {
        if (char* out = output_room(files.csv_out, csv_row_max)) {
            output_commit(files.csv_out, format_csv_row(out, files.ticks, state));
        }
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
                message =
                    "cannot write '" + files.csv.path + "': " +
                    (files.csv_out.error != 0 ? std::strerror(files.csv_out.error) : "write error");
            }
            abandon_staged(files.csv);
            return false;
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
