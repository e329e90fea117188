// Decodes an image with the program's own decoder and writes it as a binary
// PPM (P6), for scripts that compare what a window shows with the skin it was
// drawn from (tests/app/win32/window-end-to-end.py).
//
//   image-to-ppm IMAGE OUT.ppm
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image_decoder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: image-to-ppm IMAGE OUT.ppm\n");
        return 2;
    }
    const auto decoded = tarvik::createImageDecoder()->decodeFile(argv[1]);
    if (!decoded || decoded->empty()) {
        std::fprintf(stderr, "image-to-ppm: cannot decode %s\n", argv[1]);
        return 1;
    }
    std::vector<char> rgb;
    rgb.reserve(decoded->pixels.size() * 3);
    for (const std::uint32_t pixel : decoded->pixels) {
        rgb.push_back(static_cast<char>(tarvik::redOf(pixel)));
        rgb.push_back(static_cast<char>(tarvik::greenOf(pixel)));
        rgb.push_back(static_cast<char>(tarvik::blueOf(pixel)));
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "P6\n" << decoded->width << ' ' << decoded->height << "\n255\n";
    out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "image-to-ppm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
