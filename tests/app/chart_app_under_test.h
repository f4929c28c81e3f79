// ChartApp with its state in reach of the tests, which read it after run() and set it before,
// and one run of it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/chart_app.h"
#include "scripted_toolkit.h"
#include "support/temp_files.h"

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

// One run of the program against the scripted toolkit, its settings file in a folder of its own.
struct Session {
    TempDir dir;
    ScriptedToolkit toolkit;
    ScriptedKeys keys;
    ChartAppUnderTest app{toolkit, keys, dir / "glgr.ini"};

    int run(std::vector<ScriptedEvent> events) {
        toolkit.script.assign(events.begin(), events.end());
        return app.run();
    }
    // The run's log from the first wait on, without the closing wait and the release.
    std::vector<std::string> loopLog(std::vector<ScriptedEvent> events) {
        run(std::move(events));
        const std::vector<std::string>& log = toolkit.log;
        const auto first = std::find(log.begin(), log.end(), "wait");
        return {first, log.end() - 2};
    }
    std::string settings() const { return readBytes(dir / "glgr.ini"); }
};

}  // namespace glyphgrid::testing
