// glyphgrid-icons OUTDIR: draws the program's icons from its own glyph tables and writes
// glyphgrid-SIZE.png for every size of chart/icon.h's kIconSizes, and glyphgrid.svg, into OUTDIR.
// glyphgrid-icons --check DIR: exits 1, naming the file, if an icon in DIR differs from what
// this tool would draw now, so committed icons cannot drift from the glyph data.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "chart/icon.h"

namespace {

// Fills the image one scan line at a time, with iconRow writing straight into its memory. QImage
// leaves new pixels uninitialised, so any that iconRow skipped would hold garbage.
QImage draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        // Format_ARGB32 stores each pixel as one 32-bit word, which is what lets a scan line be
        // viewed as size integers.
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        glyphgrid::iconRow(size, y, std::span(row, static_cast<std::size_t>(size)));
    }
    return image;
}

QString fileName(const QString& dir, int size) {
    return QStringLiteral("%1/glyphgrid-%2.png").arg(dir).arg(size);
}

// Collects the pixels by colour and emits one path per colour, so the file needs one fill
// attribute per colour rather than per pixel.
QByteArray svgOf(const QImage& image) {
    std::map<QRgb, std::string> paths;  // ordered, so the file comes out the same every time
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // White pixels get no path because the full-size white rectangle written below already
            // shows there.
            if (pixel != qRgb(255, 255, 255)) {
                // One closed unit square per pixel: the pixel at (3, 5) adds "M3 5h1v1h-1z".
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

// The flush makes an error in writing out buffered data count here; the destructor closes the file
// without reporting one.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// An unreadable file gives an empty array, which never equals the output of svgOf, so --check
// reports it as a mismatch.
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
    // A failure sets this and the run goes on, so one run names every file that failed.
    int result = 0;
    for (const int size : glyphgrid::kIconSizes) {
        const QImage icon = draw(size);
        const QString path = fileName(dir, size);
        if (check) {
            const QImage committed(path);
            // Compares decoded pixels, not file bytes, so a different PNG compression passes. The
            // conversion is needed because a loaded PNG may have another pixel format. A missing
            // file loads as a null image and so differs.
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
    const QByteArray svg = svgOf(draw(glyphgrid::kScalableIconSize));
    const QString svgPath = dir + QStringLiteral("/glyphgrid.svg");
    if (check) {
        // Unlike the PNGs, the SVG must match byte for byte.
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
