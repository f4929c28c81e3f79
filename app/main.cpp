#include "app/chart_app.h"
#include "app/qt_toolkit.h"

int main() {
    glyphgrid::QtToolkit toolkit;
    glyphgrid::ChartApp app(toolkit, toolkit.escapeKey());
    return app.run();
}
