// ChartApp with its state in reach of the tests, which read it after run() and set it before.
#pragma once

#include "app/chart_app.h"

namespace glyphgrid::testing {

class ChartAppUnderTest : public ChartApp {
  public:
    using ChartApp::ChartApp;

    using ChartApp::clipText;
    using ChartApp::hexnum;
    using ChartApp::lastEvent;
    using ChartApp::margin;
    using ChartApp::outlinedCell;
    using ChartApp::page;
};

}  // namespace glyphgrid::testing
