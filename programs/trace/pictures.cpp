// PNG and video output of a run: checks first, staging files beside the names asked for, the
// run with every tick through the timer event, then the files renamed into place.
#include "programs/trace/pictures.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "controls/key_names.h"
#include "display/raster/rasterize.h"
#include "display/raster/text_font.h"
#include "drive/png_file.h"
#include "drive/rle_frames.h"
#include "drive/run.h"
#include "drive/script.h"
#include "drive/staged_file.h"
#include "drive/timer_event.h"
#include "drive/timing.h"
#include "platform/durable_file.h"
#include "platform/encoder_process.h"
#include "platform/stop_signals.h"

namespace rollvex {

namespace {

constexpr int exit_failed = 1;
constexpr int exit_bad_request = 2;
constexpr int exit_interrupted = 130; // as a shell reports a program ended by Ctrl-C

// Seconds between two redraws of the progress line on a terminal.
constexpr double progress_interval_s = 0.25;

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "rollvex-trace: %s\n", message.c_str());
    return status;
}

// The extension of the file name's last part, dot included and in lower case, or "".
std::string extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= name || dot + 1 == path.size()) {
        return "";
    }
    std::string ext = path.substr(dot);
    for (char& c : ext) {
        c = ascii_lower(c);
    }
    return ext;
}

// Containers that get H.264 in 4:2:0, which every player reads; others get the encoder's own
// choice for the container.
bool wants_h264(const std::string& ext) {
    return ext == ".mp4" || ext == ".m4v" || ext == ".mov" || ext == ".mkv";
}

// The encoder's command line: an AVI stream of run-length coded frames on its standard input,
// one a tick, into the staging file. Its decoder gives the same RGB pixels the store holds, so
// the encoder sees what raw frames of the store would give it, for a hundredth of the bytes
// through the pipe and about the work of reading raw frames. "file:" makes it take the name as a
// plain file whatever it starts with (a '-', a "pipe:" or "http:" look-alike).
std::vector<std::string> encoder_args(const std::string& program, const std::string& ext,
                                      const std::string& output) {
    // -xerror: a failed write of the file fails the run.
    std::vector<std::string> args = {program, "-hide_banner", "-nostdin", "-loglevel",
                                     "error", "-xerror",      "-y",       "-f",
                                     "avi",   "-i",           "pipe:0"};
    if (wants_h264(ext)) {
        for (const char* a : {"-c:v", "libx264", "-pix_fmt", "yuv420p"}) {
            args.emplace_back(a);
        }
    }
    args.push_back("file:" + output);
    return args;
}

// What the per-tick callback needs: where to draw, the font, the encoder and the progress.
struct VideoRun {
    PixelView view;
    const TextFont* font = nullptr;
    EncoderProcess* encoder = nullptr;
    RleFrames coder;
    std::vector<std::uint8_t> header; // the stream's, sent before the first frame
    bool header_sent = false;
    std::uint8_t* chunk = nullptr; // rle_frame_bound bytes for one coded frame
    std::uint64_t planned = 0;     // ticks in the script
    bool progress = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_progress;
    EncoderWrite write = EncoderWrite::done; // how the last write to the encoder ended
};

// The first bytes a finished video of the container starts with, at their offset; a container
// without an entry here is only checked for being there and not empty.
struct VideoSignature {
    const char* ext;
    std::size_t offset;
    const char* bytes;
};
const VideoSignature video_signatures[] = {
    {".mp4", 4, "ftyp"},
    {".m4v", 4, "ftyp"},
    {".mov", 4, "ftyp"},
    {".mkv", 0, "\x1a\x45\xdf\xa3"},
    {".webm", 0, "\x1a\x45\xdf\xa3"},
    {".avi", 0, "RIFF"},
    {".gif", 0, "GIF8"},
};

// Whether the encoder's file looks like a finished video: an encoder can exit with 0 and write
// nothing (or not its container's header). The reason in message otherwise.
bool video_written(const std::string& path, const std::string& ext, std::string& message) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    unsigned char head[16] = {};
    const std::size_t got = file != nullptr ? std::fread(head, 1, sizeof head, file) : 0;
    if (file != nullptr) {
        std::fclose(file);
    }
    if (got == 0) {
        message = "the encoder ended without writing a video (the file is empty)";
        return false;
    }
    for (const VideoSignature& v : video_signatures) {
        const std::size_t size = std::strlen(v.bytes);
        if (ext == v.ext &&
            (got < v.offset + size || std::memcmp(head + v.offset, v.bytes, size) != 0)) {
            message = "the encoder ended without writing a " + ext + " video (not its header)";
            return false;
        }
    }
    return true;
}

void show_progress(VideoRun& run, std::uint64_t frame, bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force &&
        std::chrono::duration<double>(now - run.last_progress).count() < progress_interval_s) {
        return;
    }
    run.last_progress = now;
    const double share = run.planned > 0
                             ? 100.0 * static_cast<double>(frame) / static_cast<double>(run.planned)
                             : 100.0;
    const double seconds = std::chrono::duration<double>(now - run.start).count();
    const double rate = seconds > 0.0 ? static_cast<double>(frame) / seconds : 0.0;
    std::fprintf(stderr, "\rrollvex-trace: frame %llu of %llu (%.0f%%), %.0f frames/s ",
                 static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(run.planned), share, rate);
    std::fflush(stderr);
}

bool video_frame(void* context, const DrawingSurface& frame, std::uint64_t tick) {
    VideoRun& run = *static_cast<VideoRun*>(context);
    rasterize(frame, run.view, *run.font);
    if (!run.header_sent) {
        run.write = write_encoder(*run.encoder, run.header.data(), run.header.size());
        if (run.write != EncoderWrite::done) {
            return false;
        }
        run.header_sent = true;
    }
    const std::size_t bytes = write_rle_frame(run.coder, run.view, run.chunk);
    run.write = bytes > 0 ? write_encoder(*run.encoder, run.chunk, bytes) : EncoderWrite::ended;
    if (run.write != EncoderWrite::done) {
        return false;
    }
    if (run.progress) {
        show_progress(run, tick, false);
    }
    return true;
}

// The files and the encoder of one run. Whatever is still open when it ends (a failure, an
// interruption) is removed: only a completed run leaves files, under their names.
struct PictureFiles {
    StagedFile png;
    StagedFile video;
    EncoderProcess encoder;
    PictureFiles() = default;
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;
    ~PictureFiles() {
        stop_encoder(encoder);
        abandon_staged(png);
        abandon_staged(video);
    }
};

// The request itself, before anything is looked up or made: the video's format and size.
// 0, or the exit status after the message.
int check_request(const TraceOptions& options, int width, int height, const std::string& ext) {
    if (!options.video) {
        return 0;
    }
    if (ext.empty()) {
        return fail(exit_bad_request, "cannot tell the video format from " +
                                          quote_name(options.video_path) +
                                          ": give it an extension such as .mp4");
    }
    if (wants_h264(ext) && (width % 2 != 0 || height % 2 != 0)) {
        return fail(exit_bad_request,
                    "a " + ext + " video needs an even width and height (H.264 in 4:2:0), not " +
                        std::to_string(width) + "x" + std::to_string(height));
    }
    return 0;
}

// What the run needs from the system, in order: the font, the encoder program, the picture's
// memory and the encoded frame's, the output files and the encoder process. 0, or the exit
// status after the message.
int prepare(const TraceOptions& options, int width, int height, const std::string& ext,
            TextFont& font, std::unique_ptr<std::uint32_t[]>& pixels,
            std::unique_ptr<std::uint8_t[]>& image, PictureFiles& files) {
    std::string message;
    if (!load_found_text_font(font, message)) {
        return fail(exit_failed, message);
    }
    std::string encoder_program;
    if (options.video) {
        encoder_program = find_on_path("ffmpeg");
        if (encoder_program.empty()) {
            return fail(exit_failed, "cannot make a video: no ffmpeg program on PATH (it comes "
                                     "with the ffmpeg package)");
        }
    }
    const std::size_t pixel_count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels.reset(new (std::nothrow) std::uint32_t[pixel_count]);
    if (options.video) {
        image.reset(new (std::nothrow) std::uint8_t[rle_frame_bound(width, height)]);
    }
    if (pixels == nullptr || (options.video && image == nullptr)) {
        return fail(exit_failed, "not enough memory for a " + std::to_string(width) + "x" +
                                     std::to_string(height) + " picture");
    }
    if ((options.png && !open_staged(files.png, options.png_path, message)) ||
        (options.video && !reserve_staged(files.video, options.video_path, ext, message)) ||
        (options.video &&
         !start_encoder(files.encoder, encoder_program,
                        encoder_args(encoder_program, ext, files.video.staging_path), message))) {
        return fail(exit_failed, message);
    }
    return 0;
}

} // namespace

int run_pictures(const TraceOptions& options, const std::vector<Command>& commands,
                 const CarType& car_type) {
    // From here on Ctrl+C, SIGTERM and SIGHUP are seen at the next tick, in a wait for the
    // encoder and before each rename; each removes the staging files and leaves what stood
    // under the names.
    if (!install_stop_signals()) {
        return fail(exit_failed, "cannot install the handlers of Ctrl+C and SIGTERM");
    }
    const int width = options.frame ? options.frame_width : default_picture_width;
    const int height = options.frame ? options.frame_height : default_picture_height;
    const std::string ext = options.video ? extension(options.video_path) : "";
    if (const int status = check_request(options, width, height, ext)) {
        return status;
    }
    std::unique_ptr<TextFont> font(new TextFont());
    std::unique_ptr<std::uint32_t[]> pixels;
    std::unique_ptr<std::uint8_t[]> image;
    PictureFiles files;
    if (const int status = prepare(options, width, height, ext, *font, pixels, image, files)) {
        return status;
    }
    const PixelView view{pixels.get(), width, height};

    // The run, as the window would see it from start-up: every tick drawn for a video, only
    // the state of the last frame kept for a PNG alone.
    AppState state = make_started_state(car_type);
    AppState shown;
    RunOutputs outputs;
    outputs.shown = &shown;
    outputs.stop = stop_requested;
    TickFrames frames;
    frames.width = width;
    frames.height = height;
    VideoRun video_run;
    video_run.view = view;
    video_run.font = font.get();
    video_run.encoder = &files.encoder;
    video_run.chunk = image.get();
    video_run.coder.width = width;
    video_run.coder.height = height;
    if (options.video) {
        // 1000 / frame_period_ms frames a second.
        video_run.header = avi_stream_header(width, height, 1000, frame_period_ms);
    }
    video_run.planned = script_ticks(commands);
    video_run.progress = options.video && stderr_is_terminal();
    video_run.start = std::chrono::steady_clock::now();
    video_run.last_progress = video_run.start;
    frames.after_tick = video_frame;
    frames.context = &video_run;
    const RunResult result =
        run_commands(state, commands, outputs, options.video ? &frames : nullptr);
    if (video_run.progress) {
        show_progress(video_run, result.ticks, true);
        std::fputc('\n', stderr);
    }
    const auto interrupted = [] { return fail(exit_interrupted, "interrupted: no file written"); };
    if (stop_requested()) {
        return interrupted();
    }
    if (video_run.write == EncoderWrite::stalled) {
        return fail(exit_failed,
                    cannot_write(options.video_path,
                                 "the encoder took no frame data for " +
                                     std::to_string(static_cast<int>(files.encoder.stall_limit_s)) +
                                     " s and was stopped"));
    }

    std::string message;
    if (options.video) {
        if (result.ticks == 0 && !result.stopped) {
            return fail(exit_bad_request, "no tick ran, so the video would have no frame");
        }
        // An encoder that stopped reading before the last frame has failed, whatever it says.
        const bool finished = finish_encoder(files.encoder, message);
        if (stop_requested()) {
            return interrupted();
        }
        if (!finished || result.stopped || !video_written(files.video.staging_path, ext, message)) {
            if (message.empty()) {
                message = "the encoder stopped reading frames";
            }
            return fail(exit_failed, cannot_write(options.video_path, message));
        }
    }
    if (options.png) {
        if (!options.video) { // the video's last frame is in the view already
            draw_timer_frame(shown, frames.frame, width, height);
            rasterize(frames.frame, view, *font);
        }
        if (!write_png(files.png.file, view, message)) {
            return fail(exit_failed, cannot_write(options.png_path, message));
        }
    }
    // Both files on the disk, then a last look for a stop, then both renames one after the
    // other: a stop either leaves both old files or comes after both new ones are in place.
    if ((options.png && !sync_staged(files.png, message)) ||
        (options.video && !sync_staged(files.video, message))) {
        return fail(exit_failed, message);
    }
    if (stop_requested()) {
        return interrupted();
    }
    if ((options.png && !commit_staged(files.png, message)) ||
        (options.video && !rename_staged(files.video, message))) {
        return fail(exit_failed, message);
    }
    sync_staged_folder(files.png);
    sync_staged_folder(files.video);
    return 0;
}

} // namespace rollvex
