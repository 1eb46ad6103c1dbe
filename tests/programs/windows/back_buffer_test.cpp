// Building and releasing the back buffer: sizes that give none, the objects a build makes and
// that a release or a rebuild deletes, and a new buffer's white picture.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "programs/windows/back_buffer.h"

using namespace rollvex;

namespace {

// Whether a handle still names a live GDI object.
bool alive(HGDIOBJ object) {
    return GetObjectType(object) != 0;
}

TEST(BackBuffer, SizesWithoutPixelsBuildNothing) {
    const struct {
        int width;
        int height;
    } cases[] = {{0, 0},
                 {0, 480},
                 {640, 0},
                 {-1, 10},
                 {10, -1},
                 {-640, -480},
                 // 16 GiB of pixels: more than one bitmap load can take.
                 {65535, 65535}};
    for (const auto& c : cases) {
        BackBuffer buffer;
        EXPECT_FALSE(build_back_buffer(buffer, nullptr, c.width, c.height))
            << c.width << " x " << c.height;
        EXPECT_FALSE(back_buffer_exists(buffer));
        EXPECT_EQ(buffer.surface.pixels, nullptr);
        EXPECT_EQ(buffer.width, 0);
        EXPECT_EQ(buffer.height, 0);
    }
}

TEST(BackBuffer, BuildMakesAWhiteBitmapOfTheSizeInAMemoryContext) {
    BackBuffer buffer;
    ASSERT_TRUE(build_back_buffer(buffer, nullptr, 64, 48));
    EXPECT_TRUE(back_buffer_exists(buffer));
    EXPECT_EQ(buffer.width, 64);
    EXPECT_EQ(buffer.height, 48);
    EXPECT_EQ(buffer.surface.pixel_bytes, 64u * 48u * 4u);
    EXPECT_EQ(GetObjectType(buffer.surface.dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetCurrentObject(buffer.surface.dc, OBJ_BITMAP), buffer.surface.bitmap);
    BITMAP info = {};
    ASSERT_NE(GetObjectA(buffer.surface.bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 48);
    EXPECT_EQ(marked_pixels(buffer, 0, 0, 64, 48), 0);
    release_back_buffer(buffer);
}

TEST(BackBuffer, OnePixelBufferWorks) {
    BackBuffer buffer;
    ASSERT_TRUE(build_back_buffer(buffer, nullptr, 1, 1));
    draw_line(buffer.surface, 0, 0, 1, 0, 0x0000A0);
    EXPECT_EQ(hex_colour(pixel_at(buffer, 0, 0)), hex_colour(0x0000A0));
    clear_white(buffer.surface);
    EXPECT_EQ(hex_colour(pixel_at(buffer, 0, 0)), hex_colour(pixel_white));
    release_back_buffer(buffer);
}

TEST(BackBuffer, ReleaseDeletesTheObjectsAndCanBeRepeated) {
    BackBuffer buffer;
    ASSERT_TRUE(build_back_buffer(buffer, nullptr, 32, 32));
    HDC dc = buffer.surface.dc;
    HBITMAP bitmap = buffer.surface.bitmap;
    ASSERT_TRUE(alive(dc));
    ASSERT_TRUE(alive(bitmap));
    release_back_buffer(buffer);
    EXPECT_FALSE(alive(dc));
    EXPECT_FALSE(alive(bitmap));
    EXPECT_FALSE(back_buffer_exists(buffer));
    EXPECT_EQ(buffer.surface.pixels, nullptr);
    release_back_buffer(buffer);
    EXPECT_FALSE(back_buffer_exists(buffer));
}

TEST(BackBuffer, RebuildReplacesAndReleasesTheOldBuffer) {
    BackBuffer buffer;
    ASSERT_TRUE(build_back_buffer(buffer, nullptr, 800, 600));
    HDC old_dc = buffer.surface.dc;
    HBITMAP old_bitmap = buffer.surface.bitmap;
    ASSERT_TRUE(build_back_buffer(buffer, nullptr, 640, 480));
    EXPECT_FALSE(alive(old_bitmap));
    EXPECT_FALSE(alive(old_dc) && GetCurrentObject(old_dc, OBJ_BITMAP) == old_bitmap);
    EXPECT_EQ(buffer.width, 640);
    EXPECT_EQ(buffer.height, 480);
    EXPECT_EQ(GetCurrentObject(buffer.surface.dc, OBJ_BITMAP), buffer.surface.bitmap);

    // Minimised: the size goes to zero and the buffer goes with it.
    HBITMAP second_bitmap = buffer.surface.bitmap;
    EXPECT_FALSE(build_back_buffer(buffer, nullptr, 0, 0));
    EXPECT_FALSE(back_buffer_exists(buffer));
    EXPECT_FALSE(alive(second_bitmap));

    // Restored: a real size brings it back.
    EXPECT_TRUE(build_back_buffer(buffer, nullptr, 640, 480));
    EXPECT_TRUE(back_buffer_exists(buffer));
    release_back_buffer(buffer);
}

} // namespace
