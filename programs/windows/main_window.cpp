// The program's entry point and window: class registration, the message loop, the 16 ms timer
// that drives the simulation, the back buffer kept at the client size, paint and keys.
#include <cstdint>

#include "controls/keys.h"
#include "drive/timing.h"
#include "programs/windows/back_buffer.h"
#include "programs/windows/frame.h"
#include "sim/state.h"

namespace rollvex {

namespace {

constexpr char window_name[] = "Rollvex2018"; // class name and title
constexpr UINT_PTR frame_timer_id = 1;

// The process-wide state: the simulation's and the shell's own.
AppState app_state;

struct Shell {
    int width = 0; // client size as last reported by WM_SIZE, pixels
    int height = 0;
    RECT invalid = {0, 0, 0, 0}; // what each frame invalidates: the whole client area
    BackBuffer back_buffer;
    DrawingSurface frame; // the operations of the latest frame, storage kept between frames
};
Shell shell;

void on_create(HWND window) {
    app_state = make_started_state();
    SetTimer(window, frame_timer_id, frame_period_ms, nullptr);
}

// A zero size (minimised) builds no buffer: frames are skipped until a real size comes back.
// So does a size whose buffer cannot be built; the next resize tries again.
void on_size(HWND window, LPARAM size) {
    shell.width = LOWORD(size);
    shell.height = HIWORD(size);
    shell.invalid = RECT{0, 0, shell.width, shell.height};
    build_back_buffer(shell.back_buffer, window, shell.width, shell.height);
}

// Invalidated without erasing: the paint overwrites every pixel, so nothing flickers.
void on_timer(HWND window) {
    if (run_frame(app_state, shell.frame, shell.back_buffer)) {
        InvalidateRect(window, &shell.invalid, FALSE);
    }
}

// One buffer pixel per window pixel. Without a buffer the paint only validates the window.
void on_paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const BackBuffer& b = shell.back_buffer;
    if (dc != nullptr && back_buffer_exists(b)) {
        StretchBlt(dc, 0, 0, shell.width, shell.height, b.surface.dc, 0, 0, shell.width,
                   shell.height, SRCCOPY);
    }
    EndPaint(window, &paint);
}

// Presses and releases alike. Esc closes the window as the user would, so WM_DESTROY follows.
void on_key(HWND window, WPARAM key_code) {
    if (handle_key(app_state, static_cast<std::uint32_t>(key_code))) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        on_create(window);
        return 0;
    case WM_SIZE:
        on_size(window, lparam);
        return 0;
    case WM_TIMER:
        on_timer(window);
        return 0;
    case WM_PAINT:
        on_paint(window);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        on_key(window, wparam);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

} // namespace rollvex

using namespace rollvex;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    WNDCLASSA window_class = {};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = window_name;
    if (RegisterClassA(&window_class) == 0) {
        MessageBoxA(nullptr, "Program requires Windows NT!", window_name, MB_ICONERROR);
        return 0;
    }

    HWND window = CreateWindowExA(0, window_name, window_name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance, nullptr);
    // Without a window no quit message would ever come: end at once rather than wait forever.
    if (window == nullptr) {
        return 0;
    }
    ShowWindow(window, show_command);
    UpdateWindow(window);

    MSG message = {};
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    release_back_buffer(shell.back_buffer);
    return got == 0 ? static_cast<int>(message.wParam) : 0;
}
