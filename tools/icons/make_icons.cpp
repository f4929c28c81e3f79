// glyphgrid-icons OUTDIR: draws the program's icons from its own glyph tables and writes
// glyphgrid-SIZE.png for sizes 16, 32, 48, 64, 128 and 256, and glyphgrid.svg, into OUTDIR.
// glyphgrid-icons --check DIR: exits 1, naming the file, if an icon in DIR differs from what
// this tool would draw now, so committed icons cannot drift from the glyph data.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "glyphs/glyph_tables.h"

namespace {

using glyphgrid::CodePage;

constexpr int kCell = 16;
constexpr int kGlyphInset = 4;  // as in the chart: the outline sits 4 blank pixels off the glyph

// One icon: a square of cells, each showing one Windows-1251 letter, one cell outlined in red.
struct IconDesign {
    int size;
    std::vector<std::uint8_t> codes;  // row by row
    int outlined;                     // index into codes
};

// Ж on its own; Ж Я / Ф Щ; three rows of three with Ж in the middle.
const std::array<IconDesign, 3> kDesigns = {{
    {16, {0xC6}, 0},
    {32, {0xC6, 0xDF, 0xD4, 0xD9}, 0},
    {48, {0xDF, 0xD4, 0xDE, 0xC1, 0xC6, 0xC4, 0xD9, 0xDD, 0xCB}, 4},
}};

QImage draw(const IconDesign& design) {
    QImage image(design.size, design.size, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255));
    const int columns = design.size / kCell;
    for (int i = 0; i < static_cast<int>(design.codes.size()); ++i) {
        const int left = (i % columns) * kCell;
        const int top = (i / columns) * kCell;
        for (int k = 0; k < glyphgrid::kGlyphHeight; ++k) {
            const std::uint8_t row = glyphgrid::glyphRow(CodePage::Cp1251, design.codes[i], k);
            for (int b = 0; b < glyphgrid::kGlyphWidth; ++b) {
                if ((row & (0x80 >> b)) != 0) {
                    image.setPixelColor(left + kGlyphInset + b, top + k, QColor(0, 0, 0));
                }
            }
        }
        if (i == design.outlined) {
            for (int d = 0; d < kCell; ++d) {
                for (const auto& [x, y] : {std::pair{left + d, top},
                                           {left + d, top + kCell - 1},
                                           {left, top + d},
                                           {left + kCell - 1, top + d}}) {
                    image.setPixelColor(x, y, QColor(255, 0, 0));
                }
            }
        }
    }
    return image;
}

// The larger sizes are a smaller design scaled by a whole number, so every pixel stays crisp.
struct IconFile {
    int design;  // index into kDesigns
    int scale;
};
const std::array<IconFile, 6> kFiles = {{{0, 1}, {1, 1}, {2, 1}, {1, 2}, {1, 4}, {1, 8}}};
// The scalable icon: the 32 px design, one unit square per pixel that is not background.
constexpr int kScalableDesign = 1;

QString fileName(const QString& dir, int size) {
    return QStringLiteral("%1/glyphgrid-%2.png").arg(dir).arg(size);
}

QByteArray svgOf(const QImage& image) {
    std::map<QRgb, std::string> paths;  // ordered, so the file comes out the same every time
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != qRgb(255, 255, 255)) {
                paths[pixel] += "M" + std::to_string(x) + " " + std::to_string(y) + "h1v1h-1z";
            }
        }
    }
    const std::string n = std::to_string(image.width());
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n + "\" height=\"" + n +
           "\" viewBox=\"0 0 " + n + " " + n + "\" shape-rendering=\"crispEdges\">\n";
    svg += "<rect width=\"" + n + "\" height=\"" + n + "\" fill=\"#ffffff\"/>\n";
    for (const auto& [colour, d] : paths) {
        svg += "<path fill=\"" + QColor(colour).name().toStdString() + "\" d=\"" + d + "\"/>\n";
    }
    svg += "</svg>\n";
    return QByteArray::fromStdString(svg);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: glyphgrid-icons OUTDIR | glyphgrid-icons --check DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[check ? 2 : 1]);
    int result = 0;
    for (const IconFile& file : kFiles) {
        const IconDesign& design = kDesigns[file.design];
        const QImage icon = draw(design).scaled(design.size * file.scale, design.size * file.scale);
        const QString path = fileName(dir, icon.width());
        if (check) {
            const QImage committed(path);
            if (committed.convertToFormat(QImage::Format_ARGB32) != icon) {
                std::fprintf(stderr, "glyphgrid-icons: %s is missing or out of date\n",
                             qPrintable(path));
                result = 1;
            }
        } else if (!icon.save(path, "PNG")) {
            std::fprintf(stderr, "glyphgrid-icons: cannot write %s\n", qPrintable(path));
            result = 1;
        }
    }
    const QByteArray svg = svgOf(draw(kDesigns[kScalableDesign]));
    const QString svgPath = dir + QStringLiteral("/glyphgrid.svg");
    if (check) {
        if (readFile(svgPath) != svg) {
            std::fprintf(stderr, "glyphgrid-icons: %s is missing or out of date\n",
                         qPrintable(svgPath));
            result = 1;
        }
    } else if (!writeFile(svgPath, svg)) {
        std::fprintf(stderr, "glyphgrid-icons: cannot write %s\n", qPrintable(svgPath));
        result = 1;
    }
    return result;
}
