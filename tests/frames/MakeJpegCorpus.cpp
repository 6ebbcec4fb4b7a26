// Writes the seed pictures of the JPEG fuzz target (tests/fuzz/corpus/jpeg/): small JPEGs
// of every kind the decoder handles or refuses. Run: make_jpeg_corpus <folder>.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/frames/JpegFixture.h"

namespace {

// Sums wrap at 256, and bit 3 of x ^ y adds 32 in a checkerboard of 8x8 squares. Pixel (8, 0) gets
// 40 + 0 + 70 + 32 = 142 in component 1; pixel (100, 50) sums to 790 in component 2 and is stored
// as 22.
JpegPicture Gradient(int width, int height, int components) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.components = components;
    picture.quality = 75;
    // The count is captured by value because the callback outlives this call inside the returned
    // picture.
    picture.paint = [components](int x, int y, std::uint8_t* samples) {
        for (int c = 0; c < components; ++c) {
            samples[c] = static_cast<std::uint8_t>(x * 5 + y * 3 + c * 70 + ((x ^ y) & 8) * 4);
        }
    };
    return picture;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close stands first so that it runs even after a short write; it also reports buffered
    // bytes that could not be flushed.
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_jpeg_corpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Seed {
        const char* name;
        JpegPicture picture;
    };
    std::vector<Seed> seeds = {
        {"camera_176x144.jpg", Gradient(176, 144, 3)}, {"odd_175x144.jpg", Gradient(175, 144, 3)},
        {"grey_40x30.jpg", Gradient(40, 30, 1)},       {"small_24x16.jpg", Gradient(24, 16, 3)},
        {"too_wide_200x8.jpg", Gradient(200, 8, 3)},   {"cmyk_16x16.jpg", Gradient(16, 16, 4)},
    };
    Seed progressive{"progressive_48x32.jpg", Gradient(48, 32, 3)};
    progressive.picture.progressive = true;
    seeds.push_back(progressive);
    Seed restarts{"restarts_48x32.jpg", Gradient(48, 32, 3)};
    // With 4:2:0 chroma an MCU is 16x16 pixels, so 48x32 makes two MCU rows with one restart
    // marker between them.
    restarts.picture.restartRows = 1;
    seeds.push_back(restarts);
    Seed arithmetic{"arithmetic_48x32.jpg", Gradient(48, 32, 3)};
    arithmetic.picture.arithmetic = true;
    seeds.push_back(arithmetic);
    Seed fullChroma{"full_chroma_32x24.jpg", Gradient(32, 24, 3)};
    fullChroma.picture.fullChroma = true;
    seeds.push_back(fullChroma);

    // Stops at the first failure and keeps the files already written. The folder has to exist,
    // since fopen does not create it.
    for (const Seed& seed : seeds) {
        if (!Write(folder + "/" + seed.name, EncodeJpeg(seed.picture))) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), seed.name);
            return 1;
        }
    }
    return 0;
}
