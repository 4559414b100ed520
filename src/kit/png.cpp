// png.cpp -- writes an image as an RGB PNG file
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "kit/kit.h"

namespace kit {

namespace {

// libpng reports errors by longjmp; this part holds no C++ objects with
// destructors, so the jump skips nothing.
bool writeRows(std::FILE* f, int w, int h, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int writePng(const IMAGE* image, const char* path) {
    if (image == nullptr || path == nullptr || image->getwidth() <= 0 || image->getheight() <= 0) return 0;
    const int w = image->getwidth();
    const int h = image->getheight();
    std::vector<png_byte> rgb(static_cast<std::size_t>(w) * h * 3);
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        png_bytep row = rgb.data() + static_cast<std::size_t>(y) * w * 3;
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = image->at(x, y);
            row[3 * x] = static_cast<png_byte>(p & 0xFF);
            row[3 * x + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<png_byte>((p >> 16) & 0xFF);
        }
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    const bool ok = writeRows(f, w, h, rows.data());
    const bool closed = std::fclose(f) == 0;
    return ok && closed ? 1 : 0;
}

}  // namespace kit
