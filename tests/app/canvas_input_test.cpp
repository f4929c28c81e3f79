/*
 * Replays scripts of raw pointer input against CanvasInput and compares the words that come out
 * with the expected ones. The helpers build Step values, and run feeds them in order to one input
 * object, so what an earlier step did carries over to the later steps of its script but not to the
 * next case. A move gives an event, a press says whether to take the capture, and a release may
 * give a click. leave and loseCapture return nothing to the script, so their effect shows only in
 * what later steps give.
 */
#include "app/canvas_input.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace glyphgrid {
namespace {

using Button = CanvasInput::Button;

// run reads button for presses and releases only, and at for moves and releases only. The helpers
// leave the unread ones at Left and 0,0, which say nothing about the input.
struct Step {
    enum Op { Move, Leave, Press, PressWithOthers, Release, LoseCapture } op;
    Button button = Button::Left;
    PointerPos at = {};
};

Step move(int x, int y) {
    return {Step::Move, Button::Left, {x, y}};
}
Step press(Button b) {
    return {Step::Press, b};
}
// Reaches press with false as its second argument, where a plain press passes true: another button
// is down already.
Step pressWithOthers(Button b) {
    return {Step::PressWithOthers, b};
}
Step release(Button b, int x, int y) {
    return {Step::Release, b, {x, y}};
}
const Step leave{Step::Leave};
const Step loseCapture{Step::LoseCapture};

// What the steps gave, one word each: the events ("enter 1,2", "left 3,4") and the presses that
// took the capture ("capture").
std::vector<std::string> run(const std::vector<Step>& steps) {
    CanvasInput input(kChartWidth, kChartHeight);
    std::vector<std::string> out;
    // The inner parentheses make a std::string first; name + " " would be an addition of two
    // pointers and not compile.
    const auto said = [&](const char* name, PointerPos at) {
        out.push_back(name + (" " + std::to_string(at.x)) + "," + std::to_string(at.y));
    };
    const auto seen = [&](const ToolkitEvent& e) {
        if (const auto* entered = std::get_if<PointerEntered>(&e)) {
            said("enter", entered->at);
        } else if (const auto* moved = std::get_if<PointerMoved>(&e)) {
            said("move", moved->at);
        } else {
            // No case expects "?", so an event of any other type fails the comparison instead of
            // being dropped.
            out.push_back("?");
        }
    };
    const auto clicked = [&](const Clicked& c) {
        said(c.button == Button::Left ? "left" : c.button == Button::Right ? "right" : "?", c.at);
    };
    for (const Step& s : steps) {
        switch (s.op) {
            case Step::Move:
                seen(input.move(s.at));
                break;
            case Step::Leave:
                input.leave();
                break;
            case Step::Press:
            case Step::PressWithOthers:
                // A refused press adds no word, so the number of "capture" words in a case is the
                // number of presses that took it.
                if (input.press(s.button, s.op == Step::Press)) {
                    out.push_back("capture");
                }
                break;
            case Step::Release:
                // An empty result adds nothing either: a list that ends in "capture" means the
                // press was taken but its release gave no click.
                if (const auto click = input.release(s.button, s.at)) {
                    clicked(*click);
                }
                break;
            case Step::LoseCapture:
                input.loseCapture();
                break;
        }
    }
    return out;
}

// The edge cases fix the canvas as 0,0 to 263,255 inclusive, so x 264, y 256 and -1 are the
// nearest positions outside. Moves are still reported there, but a release there gives no click.
// Where two buttons are involved, the first press keeps its "capture" word and neither release
// clicks.
TEST(CanvasInputTest, RawInputBecomesTheCanvasEvents) {
    const Button L = Button::Left;
    const Button R = Button::Right;
    const Button M = Button::Other;
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    } cases[] = {
        {"the first move enters, later ones move",
         {move(10, 20), move(10, 20), move(30, 40)},
         {"enter 10,20", "move 10,20", "move 30,40"}},
        {"leaving starts over", {move(1, 1), leave, move(2, 2)}, {"enter 1,1", "enter 2,2"}},
        {"a left click where it is released",
         {press(L), release(L, 7, 8)},
         {"capture", "left 7,8"}},
        {"a right click", {press(R), release(R, 5, 6)}, {"capture", "right 5,6"}},
        {"a click on the first and the last pixel",
         {press(L), release(L, 0, 0), press(R), release(R, 263, 255)},
         {"capture", "left 0,0", "capture", "right 263,255"}},
        {"released just outside each edge",
         {press(L), release(L, 264, 6), press(L), release(L, -1, 6), press(L), release(L, 5, -1),
          press(R), release(R, 5, 256)},
         {"capture", "capture", "capture", "capture"}},
        {"a drag off the canvas moves with positions outside, and back in clicks",
         {move(5, 6), press(L), move(-5, 300), move(300, -1), move(50, 60), release(L, 50, 60)},
         {"enter 5,6", "capture", "move -5,300", "move 300,-1", "move 50,60", "left 50,60"}},
        {"a double click is two clicks",
         {press(L), release(L, 5, 6), press(L), release(L, 5, 6)},
         {"capture", "left 5,6", "capture", "left 5,6"}},
        {"a second button spoils the first",
         {press(L), pressWithOthers(R), release(R, 5, 6), release(L, 5, 6)},
         {"capture"}},
        {"so does another button's press",
         {press(L), pressWithOthers(M), release(L, 5, 6)},
         {"capture"}},
        {"a press with another button down takes nothing",
         {pressWithOthers(L), release(L, 5, 6)},
         {}},
        {"another button alone clicks nothing", {press(M), release(M, 5, 6)}, {}},
        {"a release without its press", {release(L, 5, 6)}, {}},
        {"the other button's release ends the capture",
         {press(L), release(R, 5, 6), release(L, 5, 6)},
         {"capture"}},
        {"the capture lost before the release",
         {press(L), loseCapture, release(L, 5, 6)},
         {"capture"}},
        {"leaving keeps the capture",
         {move(1, 1), press(L), leave, release(L, 5, 6)},
         {"enter 1,1", "capture", "left 5,6"}},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, and the name tells which script failed.
        EXPECT_EQ(run(c.steps), c.events) << c.name;
    }
}

}  // namespace
}  // namespace glyphgrid
