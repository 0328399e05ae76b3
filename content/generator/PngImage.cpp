/*
 * Draws into a floating-point RGB canvas and encodes it as a minimal PNG by hand, using zlib only
 * for deflate and CRC-32. Every drawing method ends in blend, which clips to the picture and mixes
 * a colour in by alpha. Shapes get soft edges by passing their pixel coverage, from 0 to 1, as
 * part of that alpha. drawText stamps fillRect squares for the '#' cells of a built-in 5×7 glyph
 * table. save quantises the canvas to 8 bits per channel, deflates the scanlines and wraps them in
 * IHDR, IDAT and IEND chunks.
 */
#include "PngImage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "model/AtomicFile.h"

namespace korvane {
namespace {

struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};

constexpr std::array kFont{
    Glyph{'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    Glyph{'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    Glyph{'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    Glyph{'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    Glyph{'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    Glyph{'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    Glyph{'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    Glyph{'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    Glyph{'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    Glyph{'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    Glyph{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    Glyph{'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    Glyph{'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    Glyph{'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    Glyph{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    Glyph{'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    Glyph{'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    Glyph{'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    Glyph{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    Glyph{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    Glyph{'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    Glyph{'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

// Appends big-endian, as PNG requires; 300 gives the bytes 00 00 01 2C.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// A PNG chunk is the data length, the four-letter type, the data, then a CRC-32 over type and data
// but not the length; `body` collects the part the CRC covers.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

}  // namespace

// Sizes below 1 are raised to 1, so the pixel buffer is never empty; every pixel starts black.
PngImage::PngImage(int width, int height)
    : m_width(std::max(width, 1)),
      m_height(std::max(height, 1)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3, 0.0) {}

void PngImage::fillVerticalGradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < m_height; ++y) {
        // t runs from 0 on the first row to exactly 1 on the last; with height 5, row 2 gets t =
        // 0.5. A one-row picture takes the top colour.
        const double t = m_height > 1 ? static_cast<double>(y) / (m_height - 1) : 0.0;
        const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                    top.b + (bottom.b - top.b) * t};
        for (int x = 0; x < m_width; ++x) blend(x, y, c, 1.0);
    }
}

void PngImage::blend(int x, int y, Rgb color, double alpha) {
    // Pixels off the picture and non-positive alpha are ignored, so shapes may overrun the edges;
    // alpha above 1 is capped so the mix cannot overshoot `color`.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0) return;
    alpha = std::min(alpha, 1.0);
    double* p = &m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                           static_cast<std::size_t>(x)) *
                          3];
    // Linear mix: alpha 0.25 moves each channel a quarter of the way from its current value toward
    // `color`.
    p[0] += (color.r - p[0]) * alpha;
    p[1] += (color.g - p[1]) * alpha;
    p[2] += (color.b - p[2]) * alpha;
}

void PngImage::fillCircle(double cx, double cy, double radius, Rgb color, double alpha) {
    // The box reaches one pixel beyond the radius so the fading edge pixels are visited; blend
    // clips it to the picture.
    const int x0 = static_cast<int>(std::floor(cx - radius - 1));
    const int x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1));
    const int y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Distance is measured from the pixel centre, and coverage falls from 1 to 0 across
            // one pixel around the radius; radius 3 and d = 3 give half alpha.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            blend(x, y, color, alpha * std::clamp(radius - d + 0.5, 0.0, 1.0));
        }
    }
}

void PngImage::strokeCircle(double cx, double cy, double radius, double width, Rgb color,
                            double alpha) {
    const double outer = radius + width / 2;
    const int x0 = static_cast<int>(std::floor(cx - outer - 1));
    const int x1 = static_cast<int>(std::ceil(cx + outer + 1));
    const int y0 = static_cast<int>(std::floor(cy - outer - 1));
    const int y1 = static_cast<int>(std::ceil(cy + outer + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // d is the distance from the ring's centre line, so coverage is full within width/2 of
            // it and fades over one pixel beyond; width 2 and d = 1 give 0.5.
            const double d = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
            blend(x, y, color, alpha * std::clamp(width / 2 - d + 0.5, 0.0, 1.0));
        }
    }
}

void PngImage::fillRect(double x, double y, double w, double h, Rgb color, double alpha) {
    // Rows and columns run from the floor to the ceiling of each edge, so every pixel the
    // rectangle overlaps is visited.
    for (int py = static_cast<int>(std::floor(y)); py < static_cast<int>(std::ceil(y + h)); ++py) {
        for (int px = static_cast<int>(std::floor(x)); px < static_cast<int>(std::ceil(x + w));
             ++px) {
            // Partial coverage at the edges keeps thin bars smooth.
            const double cover =
                std::clamp(std::min(px + 1.0, x + w) - std::max<double>(px, x), 0.0, 1.0) *
                std::clamp(std::min(py + 1.0, y + h) - std::max<double>(py, y), 0.0, 1.0);
            // Coverage is the rectangle's overlap area with the pixel; x = 2.25 and w = 0.5 cover
            // half of column 2.
            blend(px, py, color, alpha * cover);
        }
    }
}

double PngImage::drawText(double x, double y, std::string_view text, double scale, Rgb color,
                          double alpha) {
    double cursor = x;
    for (char c : text) {
        // Characters not in the table, space included, draw nothing but still advance the cursor.
        const auto glyph =
            std::find_if(kFont.begin(), kFont.end(), [c](const Glyph& g) { return g.c == c; });
        if (glyph != kFont.end()) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph->rows[static_cast<std::size_t>(row)][col] == '#') {
                        fillRect(cursor + col * scale, y + row * scale, scale, scale, color, alpha);
                    }
                }
            }
        }
        // The advance is six cells, five for the glyph and one gap. The returned width includes
        // the trailing gap, so "AB" at scale 2 gives 24.
        cursor += 6 * scale;
    }
    return cursor - x;
}

bool PngImage::save(const std::filesystem::path& file, std::string* error) const {
    std::string raw;
    // Each scanline is one filter-type byte followed by three bytes per pixel.
    raw.reserve(static_cast<std::size_t>(m_height) * (static_cast<std::size_t>(m_width) * 3 + 1));
    for (int y = 0; y < m_height; ++y) {
        raw.push_back('\0');  // no row filter
        for (int x = 0; x < m_width * 3; ++x) {
            const double v =
                m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) * 3 +
                         static_cast<std::size_t>(x)];
            // Clamping before rounding makes colours given outside 0…1 saturate rather than wrap.
            raw.push_back(static_cast<char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)));
        }
    }
    // compressBound is the largest output compress2 can produce, so the buffer is sized once and
    // then trimmed to the real length; level 9 is the strongest compression.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  9) != Z_OK) {
        if (error) *error = file.string() + ": compression failed";
        return false;
    }
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, static_cast<std::uint32_t>(m_width));
    put32(header, static_cast<std::uint32_t>(m_height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});

    if (!atomicfile::write(file, png)) {
        if (error) *error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace korvane
