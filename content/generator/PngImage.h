#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct Rgb {
    double r, g, b;  // 0 … 1
};

// A small RGB picture drawn in code (soft-edged shapes and a pixel font) and saved as PNG.
class PngImage {
  public:
    PngImage(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // A top-to-bottom blend of two colours over the whole picture.
    void fillVerticalGradient(Rgb top, Rgb bottom);
    // Mixes `color` into one pixel with `alpha`; outside the picture nothing happens.
    void blend(int x, int y, Rgb color, double alpha);
    // A filled disc with an anti-aliased edge.
    void fillCircle(double cx, double cy, double radius, Rgb color, double alpha);
    // A ring (circle outline) of the given width.
    void strokeCircle(double cx, double cy, double radius, double width, Rgb color, double alpha);
    // A filled axis-aligned rectangle.
    void fillRect(double x, double y, double w, double h, Rgb color, double alpha);
    // Digits, '/', space and capital letters in a 5×7 pixel font, each font pixel `scale`
    // pixels wide; returns the width drawn.
    double drawText(double x, double y, std::string_view text, double scale, Rgb color,
                    double alpha);

    // Writes an 8-bit RGB PNG, through a temporary file so no half-written file is left.
    // thread: any
    bool save(const std::filesystem::path& file, std::string* error) const;

  private:
    int m_width;
    int m_height;
    std::vector<double> m_pixels;  // r, g, b per pixel
};

}  // namespace korvane
