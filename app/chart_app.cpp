/*
 * Joins the toolkit, the chart renderer and the settings file into one run: start-up, event loop,
 * shutdown. A menu choice changes page, which the renderer draws and the settings keep. Pointer
 * moves and movement keys both end in repaintAt(), which records the cell the next key starts
 * from. The handler for the session's end can save from outside the loop's own dispatch, and its
 * record of what it saved decides whether shutDown() writes again.
 */
#include "app/chart_app.h"

#include <utility>

#include "app/chart_keys.h"
#include "app/error_line.h"
#include "chart/chart_renderer.h"
#include "prefs/preference_file.h"

namespace glyphgrid {

namespace {

constexpr int kWindow = 0;
constexpr int kCanvas = 0;
constexpr int kMenu = 0;
constexpr const char* kSettingsGroup = "general";
constexpr auto kDefaultPage = static_cast<std::int32_t>(kDefaultCodePage);

}  // namespace

ChartApp::ChartApp(Toolkit& toolkit, KeyState& keys, FilePath settingsPath)
    : toolkit_(toolkit), keys_(keys), settingsPath_(std::move(settingsPath)) {}

int ChartApp::run() {
    if (!startUp()) {
        // Reported before release(), as the cause and the report both need the toolkit. shutDown()
        // is not reached, so nothing is saved.
        reportFailure("glyphgrid: cannot open the window: " + toolkit_.openFailure());
        toolkit_.release();
        return 1;
    }
    loop();
    return shutDown() ? 0 : 1;
}

bool ChartApp::startUp() {
    page = kDefaultPage;
    hexnum = 0;
    margin = kChartMargin;
    if (!toolkit_.openWindow(kWindow, kAppTitle, margin + 256, kChartHeight)) {
        return false;
    }
    toolkit_.createCanvas(kCanvas, kWindow, 0, 0, margin + 256, kChartHeight);
    repaint();
    buildMenu();
    loadSettings();
    // Only from here on is there a page that a save would not lose.
    toolkit_.setSessionEndHandler([this] { saveAsSessionEnds(); });
    // Needs the steps before it: the menu must have been built, and page must hold the loaded and
    // checked value. The repaint that follows shows that page in place of the default one drawn
    // above.
    updateCheckMarks();
    repaint();
    return true;
}

void ChartApp::loop() {
    do {
        lastEvent = toolkit_.waitEvent();
        // Escape is polled after each event and before its dispatch, so the event that arrived
        // with it is dropped.
        if (escapePressed()) {
            return;
        }
        if (lastEvent == kMenuEvent) {
            onMenu(toolkit_.eventMenuId());
        } else if (lastEvent == kControlEvent && toolkit_.eventControl() == kCanvas) {
            onCanvas();
        }
    } while (lastEvent != kCloseEvent);
}

bool ChartApp::shutDown() {
    // The handler holds this object's address, so it is taken out before the last save and the
    // release.
    toolkit_.setSessionEndHandler(nullptr);
    // If the session's end already saved these same values, nothing is written and the run still
    // counts as saved.
    const bool saved = savedAlready() || saveSettings();
    toolkit_.release();
    return saved;
}

void ChartApp::repaint() {
    repaintAt(toolkit_.eventPointer());
}

void ChartApp::repaintAt(PointerPos pointer) {
    const auto shown = static_cast<CodePage>(page);
    ChartRenderer::draw(toolkit_.canvas(kCanvas), shown, pointer);
    // Outside the cells there is no code: the chart is still redrawn, but outlinedCell keeps the
    // last cell, and a later key starts from there.
    if (const auto code = ChartRenderer::cellAt(pointer.x, pointer.y)) {
        outlinedCell = *code;
        toolkit_.setOutlinedCell(kCanvas, shown, *code);
    }
}

void ChartApp::buildMenu() {
    if (!toolkit_.createMenu(kMenu)) {
        return;
    }
    toolkit_.appendMenuItem(kMenu, static_cast<std::int32_t>(CodePage::Koi8r), "KOI8R");
    toolkit_.appendMenuItem(kMenu, static_cast<std::int32_t>(CodePage::Cp866), "CP866");
    toolkit_.appendMenuItem(kMenu, static_cast<std::int32_t>(CodePage::Cp1251), "Cp1251");
    toolkit_.appendMenuSeparator(kMenu);
    toolkit_.appendMenuItem(kMenu, kAboutItem, "About\u2026");
}

void ChartApp::loadSettings() {
    PreferenceFile settings;
    if (settings.open(settingsPath_)) {
        settings.selectGroup(kSettingsGroup);
        page = settings.readInt("encoding", kDefaultPage);
        hexnum = settings.readInt("hexnum", 1);
        settings.close();
    }
    // Only three glyph tables exist; any other stored value would read past them.
    if (!isCodePage(page)) {
        page = kDefaultPage;
    }
}

// The process may end as soon as this returns, and from now on nobody might be there to close
// a box: failures go to stderr alone.
void ChartApp::saveAsSessionEnds() {
    // Set before saving, because reportFailure() reads it to decide whether the toolkit shows the
    // failure too.
    sessionEnded_ = true;
    if (savedAlready()) {
        return;
    }
    // The old record goes first: if this save fails, the file may no longer hold the recorded
    // values, and the empty record makes shutDown() try again.
    savedAtSessionEnd_.reset();
    if (saveSettings()) {
        savedAtSessionEnd_ = Saved{page, hexnum};
    }
}

bool ChartApp::savedAlready() const {
    return savedAtSessionEnd_ && savedAtSessionEnd_->page == page &&
           savedAtSessionEnd_->hexnum == hexnum;
}

bool ChartApp::saveSettings() {
    PreferenceFile settings;
    bool saved = settings.create(settingsPath_);
    if (saved) {
        settings.selectGroup(kSettingsGroup);
        settings.writeInt("encoding", page);
        settings.writeInt("hexnum", hexnum);
        saved = settings.close();
    }
    if (!saved) {
        reportFailure("glyphgrid: cannot save " + fullPathText(settingsPath_) + ": " +
                      settings.lastError().message());
    }
    return saved;
}

void ChartApp::updateCheckMarks() {
    // Menu ids equal the code page values, 0 to 2, so clearing them all and then setting page
    // leaves one of them checked.
    for (std::int32_t id = 0; id < kCodePageCount; ++id) {
        toolkit_.setMenuCheck(kMenu, id, false);
    }
    toolkit_.setMenuCheck(kMenu, page, true);
}

// Compares the whole state instead of testing single bits: Escape still held from an earlier poll,
// or tapped and let go before this one, does not match.
bool ChartApp::escapePressed() {
    // Down now and pressed since the last poll, nothing else.
    return keys_.pollEscape() == (kKeyDown | kKeyPressedSincePoll);
}

void ChartApp::onMenu(std::int32_t id) {
    if (isCodePage(id)) {
        page = id;
        updateCheckMarks();
        repaint();
    } else if (id == kAboutItem) {
        toolkit_.messageBox("About", kAppTitle);
    }
}

void ChartApp::onCanvas() {
    // The type is read anew for each test, as the menu's nested loop runs in between.
    if (toolkit_.eventType() == kRightClick) {
        toolkit_.showMenu(kMenu, kWindow);
    }
    if (toolkit_.eventType() == kLeftClick) {
        copyCellUnderPointer();
    }
    if (toolkit_.eventType() == kPointerMove) {
        repaint();
    }
    if (toolkit_.eventType() == kKeyPress) {
        onKey(toolkit_.eventKey());
    }
}

// A key acts as the pointer would at the outlined cell's centre.
void ChartApp::onKey(KeyPress key) {
    const KeyAction action = keyAction(key, outlinedCell);
    switch (action.kind) {
        case KeyAction::Kind::Move:
            repaintAt(cellCentre(action.cell));
            break;
        case KeyAction::Kind::Copy:
            copyCell(action.cell);
            break;
        case KeyAction::Kind::OpenMenu:
            toolkit_.showMenuAt(kMenu, kWindow, kCanvas, menuCorner(action.cell));
            break;
        case KeyAction::Kind::None:
            break;
    }
}

void ChartApp::copyCellUnderPointer() {
    const PointerPos pointer = toolkit_.eventPointer();
    if (const auto code = ChartRenderer::cellAt(pointer.x, pointer.y)) {
        copyCell(*code);
    }
}

// Cell 0xC1, for example, copies U+00C1 whichever page is shown.
void ChartApp::copyCell(std::uint8_t code) {
    // The code itself is the code point: no code-page conversion. Code 0 copies the empty text.
    clipText = code == 0 ? std::u16string() : std::u16string(1, static_cast<char16_t>(code));
    toolkit_.setClipboardText(clipText);
}

void ChartApp::reportFailure(const std::string& line) {
    writeErrorLine(line);
    if (!sessionEnded_) {
        toolkit_.reportFailure(line);
    }
}

}  // namespace glyphgrid
