// PNG and video output of a run: checks first, staging files beside the names asked for, the
// run with every tick through the timer event, then the files renamed into place.
#include "programs/trace/pictures.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "controls/key_names.h"
#include "display/panel.h"
#include "display/raster/rasterize.h"
#include "display/raster/text_font.h"
#include "drive/png_file.h"
#include "drive/run.h"
#include "drive/staged_file.h"
#include "platform/encoder_process.h"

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

// The encoder's name for the store's bytes: 0x00RRGGBB words are B, G, R, 0 in memory on a
// little-endian machine and 0, R, G, B on a big-endian one.
const char* raw_pixel_format() {
    const std::uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? "bgr0" : "0rgb";
}

// The encoder's command line: raw frames of the store on its standard input at one frame per
// tick, into the staging file. "file:" makes it take the name as a plain file whatever it
// starts with (a '-', a "pipe:" or "http:" look-alike).
std::vector<std::string> encoder_args(const std::string& program, int width, int height,
                                      const std::string& ext, const std::string& output) {
    std::vector<std::string> args = {program,
                                     "-hide_banner",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-xerror", // a failed write of the file fails the run
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pixel_format",
                                     raw_pixel_format(),
                                     "-video_size",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "-framerate",
                                     video_frame_rate,
                                     "-i",
                                     "pipe:0"};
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
    EncoderProcess* encoder = nullptr; // null: no video, only the check for an interruption
    std::size_t frame_bytes = 0;
    std::uint64_t planned = 0; // ticks in the script
    bool progress = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_progress;
};

// Set by Ctrl-C or a termination request: the run stops at the next tick and its staging
// files are removed, instead of being left beside the names asked for.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) {
    interrupted = 1;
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
    if (interrupted != 0) {
        return false;
    }
    if (run.encoder == nullptr) {
        return true;
    }
    rasterize(frame, run.view, *run.font);
    if (!write_encoder(*run.encoder, run.view.pixels, run.frame_bytes)) {
        return false;
    }
    if (run.progress) {
        show_progress(run, tick, false);
    }
    return true;
}

} // namespace

int run_pictures(const TraceOptions& options, const std::vector<Command>& commands,
                 const CarType& car_type) {
    // From here on an interruption is seen at the next tick, before which no staging file is
    // left behind.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    const int width = options.frame ? options.frame_width : default_picture_width;
    const int height = options.frame ? options.frame_height : default_picture_height;
    std::string message;

    // Checks of the request itself, before anything is looked up or made.
    std::string ext;
    if (options.video) {
        ext = extension(options.video_path);
        if (ext.empty()) {
            return fail(exit_bad_request, "cannot tell the video format from '" +
                                              options.video_path +
                                              "': give it an extension such as .mp4");
        }
        if (wants_h264(ext) && (width % 2 != 0 || height % 2 != 0)) {
            return fail(exit_bad_request,
                        "a " + ext +
                            " video needs an even width and height (H.264 in 4:2:0), not " +
                            std::to_string(width) + "x" + std::to_string(height));
        }
    }

    // What the run needs from the system: the font, the encoder, memory, the output folders.
    std::unique_ptr<TextFont> font(new TextFont());
    if (!load_found_text_font(*font, message)) {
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
    std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[pixel_count]);
    if (pixels == nullptr) {
        return fail(exit_failed, "not enough memory for a " + std::to_string(width) + "x" +
                                     std::to_string(height) + " picture");
    }
    PixelView view{pixels.get(), width, height};

    StagedFile png;
    StagedFile video;
    if (options.png && !open_staged(png, options.png_path, message)) {
        return fail(exit_failed, message);
    }
    if (options.video && !reserve_staged(video, options.video_path, ext, message)) {
        abandon_staged(png);
        return fail(exit_failed, message);
    }
    EncoderProcess encoder;
    if (options.video &&
        !start_encoder(encoder, encoder_program,
                       encoder_args(encoder_program, width, height, ext, video.staging_path),
                       message)) {
        abandon_staged(png);
        abandon_staged(video);
        return fail(exit_failed, message);
    }

    // The run, as the window would see it from start-up.
    AppState state = make_started_state(car_type);
    TickFrames frames;
    frames.width = width;
    frames.height = height;
    VideoRun video_run;
    if (options.video) {
        video_run.view = view;
        video_run.font = font.get();
        video_run.encoder = &encoder;
        video_run.frame_bytes = pixel_count * sizeof(std::uint32_t);
        video_run.planned = script_ticks(commands);
        video_run.progress = stderr_is_terminal();
        video_run.start = std::chrono::steady_clock::now();
        video_run.last_progress = video_run.start;
    }
    frames.every_tick = options.video; // a PNG alone wants the last tick's frame only
    frames.after_tick = video_frame;
    frames.context = &video_run;
    const RunResult result = run_commands(state, commands, nullptr, frames);
    if (video_run.progress) {
        show_progress(video_run, result.ticks, true);
        std::fputc('\n', stderr);
    }
    if (interrupted != 0) {
        stop_encoder(encoder);
        abandon_staged(png);
        abandon_staged(video);
        return fail(exit_interrupted, "interrupted: no file written");
    }

    if (options.video) {
        if (result.ticks == 0 && !result.stopped) {
            stop_encoder(encoder);
            abandon_staged(png);
            abandon_staged(video);
            return fail(exit_bad_request, "no tick ran, so the video would have no frame");
        }
        // An encoder that stopped reading before the last frame has failed, whatever it says.
        if (!finish_encoder(encoder, message) || result.stopped) {
            if (message.empty()) {
                message = "the encoder stopped reading frames";
            }
            abandon_staged(png);
            abandon_staged(video);
            return fail(exit_failed, "cannot write '" + options.video_path + "': " + message);
        }
    }
    if (options.png) {
        if (!options.video) {
            // A script without ticks shows the start-up state, drawn as a timer event would.
            if (result.ticks == 0) {
                clear_white(frames.frame);
                draw_frame(state, frames.frame, width, height);
            }
            rasterize(frames.frame, view, *font);
        }
        if (!write_png(png.file, view, message)) {
            abandon_staged(png);
            abandon_staged(video);
            return fail(exit_failed, "cannot write '" + options.png_path + "': " + message);
        }
        if (!commit_staged(png, message)) {
            abandon_staged(video);
            return fail(exit_failed, message);
        }
    }
    if (options.video && !rename_staged(video, message)) {
        return fail(exit_failed, message);
    }
    return 0;
}

} // namespace rollvex
