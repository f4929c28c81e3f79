// What the chart renderer needs of the platform: a canvas image to draw on and a window title.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chart/rgb_image.h"

namespace glyphgrid {

class Canvas {
  public:
    virtual ~Canvas() = default;
    // Begins a drawing pass on the canvas image; nullptr when there is none, and then the
    // caller skips the pass.
    virtual RgbImage* beginPass() = 0;
    // Ends the pass begun last: the whole image is put on screen at once.
    virtual void endPass() = 0;
    // Sets the title of the window that holds the canvas (UTF-8).
    virtual void setTitle(std::string_view title) = 0;
};

// A canvas with no screen behind it: the image and the last title set stay readable.
class MemoryCanvas final : public Canvas {
  public:
    MemoryCanvas(int width, int height) : image_(width, height) {}

    RgbImage* beginPass() override { return &image_; }
    void endPass() override { ++passesEnded; }
    void setTitle(std::string_view title) override { title_ = std::string(title); }

    const RgbImage& image() const { return image_; }
    // The title most recently set; nullopt while none was.
    const std::optional<std::string>& title() const { return title_; }

    int passesEnded = 0;

  private:
    RgbImage image_;
    std::optional<std::string> title_;
};

}  // namespace glyphgrid
