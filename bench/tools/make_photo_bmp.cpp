// Writes a deterministic photo-like 24-bit BMP (smooth gradients, edges and fine texture) for
// benchmarks. Usage: make_photo_bmp WIDTH HEIGHT FILE [GRAIN]
// GRAIN (default 0) adds sensor-like noise of up to +-GRAIN per channel from a fixed series, so
// that neighbouring dots differ as in a real photograph.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Appends value little-endian in width bytes; a width of 8 with value 0 writes eight zero bytes,
// covering two 4-byte header fields at once.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Clamps to 0..255, then rounds half away from zero: 300.4 gives 255 and 127.5 gives 128.
std::uint8_t channel(double value) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        // Exit code 2 means a wrong number of arguments or an argument out of range.
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int grain = argc == 5 ? std::atoi(argv[4]) : 0;
    if (width <= 0 || height <= 0 || grain < 0 || grain > 255) {
        return 2;
    }
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a stride
    // of 16.
    const int stride = (3 * width + 3) / 4 * 4;
    std::vector<std::uint8_t> file = {'B', 'M'};
    // The file size is the 54-byte header (14 bytes of file header and 40 of info header) plus
    // stride * height bytes of dots.
    put(file, static_cast<std::uint32_t>(54 + stride * height), 4);
    put(file, 0, 4);
    put(file, 54, 4);
    put(file, 40, 4);
    put(file, static_cast<std::uint32_t>(width), 4);
    put(file, static_cast<std::uint32_t>(height), 4);
    put(file, 1, 2);
    put(file, 24, 2);
    put(file, 0, 4);
    put(file, static_cast<std::uint32_t>(stride * height), 4);
    // Horizontal and vertical resolution, in pixels per metre.
    put(file, 2835, 4);
    put(file, 2835, 4);
    put(file, 0, 8);
    std::uint32_t seed = 12345;
    const auto spread = static_cast<std::uint32_t>(2 * grain + 1);
    // The linear congruential step updates seed, and bits 16 and up, taken modulo spread, give
    // -grain..grain; with grain 0, spread is 1 and the noise is always 0.
    const auto noise = [&seed, spread, grain] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(static_cast<int>((seed >> 16) % spread) - grain);
    };
    // A positive BMP height stores the bottom row first, so rows are written from height - 1 down;
    // y therefore grows toward the bottom of the shown picture.
    for (int row = height - 1; row >= 0; --row) {
        const double y = static_cast<double>(row) / height;
        for (int column = 0; column < width; ++column) {
            const double x = static_cast<double>(column) / width;
            const double ripple = std::sin(40.0 * x * y) * 30.0;
            const double disc = std::hypot(x - 0.6, y - 0.35) < 0.2 ? 60.0 : 0.0;
            file.push_back(channel(200.0 * (1.0 - y) + ripple + noise()));               // blue
            file.push_back(channel(120.0 + 100.0 * std::sin(6.0 * x) + disc + noise())); // green
            file.push_back(channel(255.0 * x + disc - ripple + noise()));                // red
        }
        // Zero bytes pad each row from 3 * width up to the stride.
        file.resize(file.size() + static_cast<std::size_t>(stride - 3 * width), 0);
    }
    std::ofstream(argv[3], std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return 0;
}
