#include "app/chart_app.h"

#include <utility>
#include <variant>

#include "app/cell_text.h"
#include "app/chart_keys.h"
#include "app/error_line.h"
#include "chart/chart_renderer.h"
#include "prefs/preference_file.h"

namespace glyphgrid {

namespace {

constexpr auto kDefaultPage = static_cast<std::int32_t>(kDefaultCodePage);
// Where a repaint finds the pointer when no canvas event put it anywhere: over cell 0.
constexpr PointerPos kNoPointer{0, 0};

template <class... Reactions>
struct Overloaded : Reactions... {
    using Reactions::operator()...;
};

}  // namespace

ChartApp::ChartApp(Toolkit& toolkit, KeyState& keys, FilePath settingsPath)
    : toolkit_(toolkit),
      keys_(keys),
      settingsPath_(std::move(settingsPath)),
      saver_(std::make_shared<SessionSaver>(settingsPath_)) {}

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
    // Set before the toolkit has a thread that could call it; it saves nothing until a page is
    // published, and nothing after the run's end.
    toolkit_.setSessionEndHandler([saver = saver_] { return saver->saveNow(); });
    if (!toolkit_.openWindow(kAppTitle, margin + 256, kChartHeight)) {
        return false;
    }
    toolkit_.createCanvas(0, 0, margin + 256, kChartHeight);
    // No event has been handed out yet: cell 0 is outlined, and the title says so at once.
    repaintAt(kNoPointer);
    buildMenu();
    loadSettings();
    // Only from here on is there a page that a save would not lose.
    publishSettings();
    updateCheckMarks();
    repaintAt(kNoPointer);
    return true;
}

void ChartApp::loop() {
    do {
        lastEvent = toolkit_.waitEvent();
        if (escapePressed()) {
            return;
        }
        handle(lastEvent);
    } while (!std::holds_alternative<CloseRequested>(lastEvent));
}

bool ChartApp::shutDown() {
    const std::optional<std::string> failure = saver_->saveAtEnd();
    if (failure) {
        reportFailure(*failure);
    }
    toolkit_.release();
    return !failure;
}

void ChartApp::repaintAt(PointerPos pointer) {
    const auto shown = static_cast<CodePage>(page);
    if (const auto cell = ChartRenderer::draw(toolkit_.canvas(), shown, pointer)) {
        outlinedCell = *cell;
        toolkit_.setOutlinedCell(shown, *cell);
    }
}

void ChartApp::buildMenu() {
    if (!toolkit_.createMenu()) {
        return;
    }
    toolkit_.appendMenuItem(static_cast<std::int32_t>(CodePage::Koi8r), "KOI8R");
    toolkit_.appendMenuItem(static_cast<std::int32_t>(CodePage::Cp866), "CP866");
    toolkit_.appendMenuItem(static_cast<std::int32_t>(CodePage::Cp1251), "Cp1251");
    toolkit_.appendMenuSeparator();
    toolkit_.appendMenuItem(kAboutItem, "About\u2026");
}

void ChartApp::loadSettings() {
    PreferenceFile settings;
    if (settings.open(settingsPath_)) {
        settings.selectGroup(kSettingsGroup);
        page = settings.readInt(kPageKey, kDefaultPage);
        hexnum = settings.readInt(kHexnumKey, 1);
        settings.close();
    } else if (settings.unreadable()) {
        unreadSettings_ = settings.lastError();
    }
    // Only three glyph tables exist; any other stored value would read past them.
    if (!isCodePage(page)) {
        page = kDefaultPage;
    }
}

void ChartApp::publishSettings() {
    // A file that could not be read stays as it was, unless the user chose a page to keep.
    if (unreadSettings_ && !pageChosen_) {
        saver_->leaveAsItWas(*unreadSettings_);
    } else {
        saver_->publish({page, hexnum});
    }
}

void ChartApp::updateCheckMarks() {
    for (std::int32_t id = 0; id < kCodePageCount; ++id) {
        toolkit_.setMenuCheck(id, false);
    }
    toolkit_.setMenuCheck(page, true);
}

// Compares the whole state instead of testing single bits: Escape still held from an earlier poll,
// or tapped and let go before this one, does not match.
bool ChartApp::escapePressed() {
    // Down now and pressed since the last poll, nothing else.
    return keys_.pollEscape() == (kKeyDown | kKeyPressedSincePoll);
}

void ChartApp::handle(const ToolkitEvent& event) {
    std::visit(Overloaded{
                   [](const SystemMessageHandled&) { /* a system message only polls Escape */ },
                   [](const PointerEntered&) { /* entering draws nothing */ },
                   [this](const PointerMoved& moved) { repaintAt(moved.at); },
                   [this](const Clicked& click) { onClick(click); },
                   [this](const KeyPressed& pressed) { onKey(pressed.key); },
                   [this](const MenuItemChosen& chosen) { onMenu(chosen.id); },
                   [](const CloseRequested&) { /* the loop ends after it */ },
               },
               event);
}

void ChartApp::onMenu(std::int32_t id) {
    if (isCodePage(id)) {
        page = id;
        pageChosen_ = true;
        publishSettings();
        updateCheckMarks();
        // A page change outlines cell 0, wherever the pointer is.
        repaintAt(kNoPointer);
    } else if (id == kAboutItem) {
        toolkit_.messageBox("About", kAppTitle);
    }
}

void ChartApp::onClick(const Clicked& click) {
    if (click.button == MouseButton::Right) {
        toolkit_.showMenu();
    } else if (click.button == MouseButton::Left) {
        if (const auto code = ChartRenderer::cellAt(click.at.x, click.at.y)) {
            click.shift ? copyShown(*code) : copyCell(*code);
        }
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
        case KeyAction::Kind::CopyShown:
            copyShown(action.cell);
            break;
        case KeyAction::Kind::OpenMenu:
            toolkit_.showMenuAt(menuCorner(action.cell));
            break;
        case KeyAction::Kind::None:
            break;
    }
}

void ChartApp::copyCell(std::uint8_t code) {
    // The code itself is the code point: no code-page conversion. Code 0 copies the empty text.
    clipText = code == 0 ? std::u16string() : std::u16string(1, static_cast<char16_t>(code));
    toolkit_.setClipboardText(clipText);
    toolkit_.announce(copiedCodePoint(code));
}

// The character the cell shows, as its accessible name gives it; a byte without one copies
// nothing and leaves the clipboard as it was.
void ChartApp::copyShown(std::uint8_t code) {
    if (auto text = shownText(static_cast<CodePage>(page), code)) {
        clipText = std::move(*text);
        toolkit_.setClipboardText(clipText);
    }
    toolkit_.announce(copiedShown(static_cast<CodePage>(page), code));
}

void ChartApp::reportFailure(const std::string& line) {
    writeErrorLine(line);
    // From the session's end on, nobody might be there to close a box.
    if (!saver_->sessionEnded()) {
        toolkit_.reportFailure(line);
    }
}

}  // namespace glyphgrid
