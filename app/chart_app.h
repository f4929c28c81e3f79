// The program: opens the chart window, runs the event loop, keeps the code page between runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/session_saver.h"
#include "app/toolkit.h"
#include "glyphs/glyph_tables.h"
#include "prefs/file_path.h"

namespace glyphgrid {

inline constexpr const char* kAppTitle = "Glyphgrid " GLYPHGRID_VERSION " by Marrowfen";
inline constexpr const char* kSettingsFile = "glgr.ini";

// Menu item identifiers besides the code pages 0-2.
inline constexpr std::int32_t kAboutItem = 4;

class ChartApp {
  public:
    // Nothing happens until run(). The toolkit and key state must outlive the object.
    ChartApp(Toolkit& toolkit, KeyState& keys, FilePath settingsPath = kSettingsFile);

    // Start-up, event loop until the window is closed or Escape is pressed, then the settings
    // are saved and the toolkit released. Returns 0; 1 if the window could not be opened, after
    // one line on stderr and without touching the settings file; 1 if the settings could not
    // be saved, after one line on stderr naming the file's full path and the cause. A settings
    // file that is there but could not be read at start is left as it was at the end, with one
    // line on stderr and 0, unless a page was chosen in the run. A session that ends under the
    // program saves the settings at once (see Toolkit::setSessionEndHandler); the end of the
    // run then saves again only what changed since, and from the session's end on failures go
    // to stderr alone.
    int run();

  protected:
    // The program's state: the shell's alone, open to a subclass that looks into it.
    std::int32_t page = static_cast<std::int32_t>(kDefaultCodePage);
    std::int32_t hexnum = 0;
    std::int32_t margin = kChartMargin;
    ToolkitEvent lastEvent;
    std::u16string clipText;
    // The cell outlined last, by pointer or key: where the next key starts.
    std::uint8_t outlinedCell = 0;

  private:
    bool startUp();
    void loop();
    bool shutDown();

    void repaintAt(PointerPos pointer);
    void buildMenu();
    void loadSettings();
    // Hands the session's saver what a save would keep now; after each change of it.
    void publishSettings();
    void updateCheckMarks();
    bool escapePressed();
    void handle(const ToolkitEvent& event);
    void onMenu(std::int32_t id);
    void onClick(const Clicked& click);
    void onKey(KeyPress key);
    void copyCell(std::uint8_t code);
    void copyShown(std::uint8_t code);
    void reportFailure(const std::string& line);

    Toolkit& toolkit_;
    KeyState& keys_;
    FilePath settingsPath_;
    // Shared with the toolkit's session-end handler, which may outlive this object.
    std::shared_ptr<SessionSaver> saver_;
    // Why a settings file that is there could not be read at start, if so; and whether a page
    // was chosen since, which a save should keep all the same.
    std::optional<std::error_code> unreadSettings_;
    bool pageChosen_ = false;
};

}  // namespace glyphgrid
