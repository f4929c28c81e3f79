// glyphgrid-pack-ico OUT.ico IN.png...: packs square PNG images into one Windows icon file, one
// image per size, stored as PNG (which Windows reads from Vista on), smallest first.
// glyphgrid-pack-ico --check ICO IN.png...: exits 1 if ICO differs from what packing would give,
// so the committed icon cannot drift from the PNGs the icon tool draws.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

struct Image {
    std::uint32_t size;
    Bytes png;
};

// The width from the PNG's header chunk, which must come first; nullopt for anything else.
std::optional<Image> readPng(const char* path) {
    auto bytes = readFile(path);
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!bytes || bytes->size() < 24 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), bytes->begin()) ||
        std::string_view(reinterpret_cast<const char*>(bytes->data() + 12), 4) != "IHDR") {
        return std::nullopt;
    }
    const std::uint32_t width = bigEndian32(*bytes, 16);
    const std::uint32_t height = bigEndian32(*bytes, 20);
    if (width != height || width == 0 || width > 256) {
        return std::nullopt;
    }
    return Image{width, std::move(*bytes)};
}

// ICONDIR, one ICONDIRENTRY per image, then the images in the same order.
Bytes pack(std::vector<Image> images) {
    std::sort(images.begin(), images.end(),
              [](const Image& a, const Image& b) { return a.size < b.size; });
    Bytes out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& image : images) {
        out.push_back(static_cast<std::uint8_t>(image.size % 256));  // 0 stands for 256
        out.push_back(static_cast<std::uint8_t>(image.size % 256));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);     // planes
        put16(out, 32);    // bits per pixel
        put32(out, static_cast<std::uint32_t>(image.png.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(image.png.size());
    }
    for (const Image& image : images) {
        out.insert(out.end(), image.png.begin(), image.png.end());
    }
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: glyphgrid-pack-ico [--check] ICO PNG...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::string_view(argv[1]) == "--check";
    const int first = check ? 2 : 1;
    if (argc < first + 2) {
        return usage();
    }
    const char* icoPath = argv[first];
    std::vector<Image> images;
    for (int i = first + 1; i < argc; ++i) {
        auto image = readPng(argv[i]);
        if (!image) {
            std::fprintf(stderr,
                         "glyphgrid-pack-ico: %s is not a square PNG of at most 256 pixels\n",
                         argv[i]);
            return 1;
        }
        images.push_back(std::move(*image));
    }
    const Bytes packed = pack(std::move(images));
    if (check) {
        if (readFile(icoPath) != packed) {
            std::fprintf(stderr, "glyphgrid-pack-ico: %s differs from its PNGs; repack it\n",
                         icoPath);
            return 1;
        }
        return 0;
    }
    std::ofstream out(icoPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "glyphgrid-pack-ico: cannot write %s\n", icoPath);
        return 1;
    }
    return 0;
}
