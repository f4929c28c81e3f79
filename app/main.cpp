#include "app/chart_app.h"
#include "platform_toolkit.h"  // the binding's, from its own folder

int main() {
    glyphgrid::PlatformToolkit toolkit;
    glyphgrid::ChartApp app(toolkit, toolkit.escapeKey());
    return app.run();
}
