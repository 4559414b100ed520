// png_pixels.cpp -- decodes a PNG with libpng into raw RGB rows (a binary PPM), for the Python tests that
// read large pictures
//
// Usage: png_pixels IN.png OUT.ppm
// Writes "P6\nW H\n255\n" and then W x H pixels of R, G, B, row by row; a
// picture with alpha is composed onto black, as its colours stand. Status 1
// and one line when the PNG cannot be read or OUT cannot be written. A
// picture of the 2x output takes pure Python seconds to unfilter (tens of
// them on a busy machine); this takes milliseconds.
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_pixels IN.png OUT.ppm\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "png_pixels: %s: %s\n", argv[1], image.message);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool written = out != nullptr &&
                         std::fprintf(out, "P6\n%u %u\n255\n", image.width, image.height) > 0 &&
                         std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "png_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
