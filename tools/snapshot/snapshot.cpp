// glyphgrid-snapshot PAGE X Y OUT.ppm: paints one chart with the pointer at (X, Y) into a
// binary PPM and prints the title that the pass set, if any.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "chart/chart_renderer.h"

namespace {

constexpr int kBadUsage = 2;

int fail(const char* message) {
    std::fprintf(stderr, "glyphgrid-snapshot: %s\n", message);
    return kBadUsage;
}

bool parseInt(std::string_view text, std::int32_t& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && !text.empty();
}

// Writes the whole file or removes it, so a failure never leaves a partial image behind.
bool writePpm(const char* path, const glyphgrid::RgbImage& image) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const auto pixels = image.bytes();
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", image.width(), image.height()) > 0 &&
              std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(path);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace glyphgrid;
    if (argc != 5) {
        return fail("usage: glyphgrid-snapshot PAGE X Y OUT.ppm");
    }
    std::int32_t page = 0;
    PointerPos pointer;
    if (!parseInt(argv[1], page) || !isCodePage(page)) {
        return fail("PAGE must be 0 (KOI8-R), 1 (CP866) or 2 (Windows-1251)");
    }
    if (!parseInt(argv[2], pointer.x) || !parseInt(argv[3], pointer.y)) {
        return fail("X and Y must be 32-bit integers");
    }
    MemoryCanvas canvas(kChartWidth, kChartHeight);
    ChartRenderer::draw(canvas, static_cast<CodePage>(page), pointer);
    if (!writePpm(argv[4], canvas.image())) {
        std::fprintf(stderr, "glyphgrid-snapshot: cannot write %s\n", argv[4]);
        return kBadUsage;
    }
    if (canvas.title()) {
        std::printf("%s\n", canvas.title()->c_str());
    }
    return 0;
}
