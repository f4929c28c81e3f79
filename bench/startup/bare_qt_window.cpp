// bare_qt_window: the floor for glyphgrid's memory and its time to a mapped window, a bare Qt 6
// Widgets window of the chart's size titled "$00/0", with nothing in it: what any Qt program of
// this shape costs before it does its own work. Exits as Qt does when the server goes away or
// the probe stops it.
#include <QApplication>
#include <QWidget>

#include "chart/chart_geometry.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("$00/0"));
    window.setFixedSize(glyphgrid::kChartWidth, glyphgrid::kChartHeight);
    window.show();
    return QApplication::exec();
}
