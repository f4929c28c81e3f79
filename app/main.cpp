#include "app/chart_app.h"
#include "app/command_line.h"
#include "platform_toolkit.h"  // the binding's, from its own folder

int main(int argc, char** argv) {
    // Answered before the toolkit starts: no display is needed and no window opens.
    if (const auto answer = glyphgrid::commandLineAnswer(argc, argv)) {
        return glyphgrid::writeAnswer(*answer) ? 0 : 1;
    }
    glyphgrid::PlatformToolkit toolkit;
    glyphgrid::ChartApp app(toolkit, toolkit.escapeKey());
    return app.run();
}
