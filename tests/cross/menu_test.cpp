/*
 * Checks the immediate-mode menu against a live GL context: the fixture clears to grey, creates
 * the default menu and makes it active, and each test feeds a pointer either directly through
 * Menu_StartInput or through Menu_ReadDefaultInputs followed by Menu_Start. Items then read that
 * pointer, move the menu's y down by their row height and draw, and the tests check the returned
 * clicks, the menu fields and single pixels. Controller 0 and the active menu are shared by every
 * test, so the tests that change the controller set its inputs and window size back at their end.
 */
#include "support/test_support.h"

#include "ruvo/ruvo-controller.h"
#include "ruvo/ruvo-gl.h"
#include "ruvo/ruvo-menu.h"
#include "ruvo/ruvo-system.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display the whole test is skipped before the menu is created.
        if (!TestGL_Init()) GTEST_SKIP() << "no display for a GL context";
        ruvo_InitOrthoProjection();
        // A clear of 0.2 per channel reads back as 0x33, the value the no-menu test expects to
        // find untouched.
        glClearColor(0.2f, 0.2f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        menu = Menu_CreateDefault();
        Menu_SetActive(menu);
    }
    // Clearing the active menu keeps this test's menu out of later tests.
    void TearDown() override { Menu_SetActive(nullptr); }
    Menu* menu = nullptr;
};

TEST_F(MenuTest, StartBeforeAnyInputSeesNoPointer) {
    // No input has been read yet, so Menu_Start leaves the pointer at the origin with nothing
    // pressed or held.
    Menu_Start(10, 400, 100);
    EXPECT_FLOAT_EQ(menu->cursor.x, 0.0f);
    EXPECT_FLOAT_EQ(menu->cursor.y, 0.0f);
    EXPECT_FALSE(menu->press);
    EXPECT_FALSE(menu->down);
}

TEST_F(MenuTest, DefaultsAndRowHeights) {
    EXPECT_EQ(menu->font, Font_GetDebugFont());
    EXPECT_FLOAT_EQ(menu->textScale, 1.0f);
    EXPECT_FLOAT_EQ(menu->rowSpacing, 1.1f);
    EXPECT_EQ(menu->backgroundColor, 0x000000FFu);
    EXPECT_EQ(menu->textColor, 0xFFFFFFFFu);
    EXPECT_EQ(menu->highlightColor, 0x7F7FFFFFu);
    EXPECT_FALSE(menu->windowed);

    // Each case names an item, calls it and gives how far it lowers y from the start row 300; text
    // rows drop 8.8, which matches 8 times the row spacing 1.1.
    bool on = false;
    struct {
        const char* name;
        void (*item)(bool*);
        float drop;
    } cases[] = {
        {"text", [](bool*) { Menu_Text("abc"); }, 8.8f},
        {"formatted", [](bool*) { Menu_TextF("%d", 5); }, 8.8f},
        {"icon", [](bool*) { Menu_Icon(IconStar, 0xFFFFFFFF); }, 8.8f},
        {"button", [](bool*) { Menu_Button("go"); }, 8.0f},
        {"toggle", [](bool* b) { Menu_Toggle("on", b); }, 9.0f},
        {"flag", [](bool*) { Menu_Flag("flag", true); }, 8.0f},
        {"panel", [](bool*) { Menu_Panel(13, 0xFF0000FF); }, 13.0f},
        {"separator", [](bool*) { Menu_Separator(); }, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting again before each item resets y to 300, so each drop is measured on its own.
        Menu_StartInput(10, 300, 100, vec2{0, 0}, false, false);
        c.item(&on);
        EXPECT_NEAR(menu->y, 300.0f - c.drop, 1e-4);
    }
}

// The edges count as inside: (100, 192) and (200, 200) hover, while (100.9, 191.5) is half a unit
// below the bottom edge and does not.
TEST_F(MenuTest, ButtonHoverIncludesItsEdges) {
    // The button's rectangle is (100, 200) to (200, 192).
    struct {
        float x, y;
        bool hovered;
    } cases[] = {
        {100, 192, true},  {200, 200, true},  {150, 196, true},  {99, 196, false},
        {150, 201, false}, {201, 196, false}, {150, 191, false}, {100.9f, 191.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // With press and down both set, the button returns true only when the pointer is inside
        // it.
        Menu_StartInput(100, 200, 100, vec2{c.x, c.y}, true, true);
        EXPECT_EQ(Menu_Button("button"), c.hovered);
        // Holding without a fresh press must never return true, even when the pointer is inside.
        Menu_StartInput(100, 200, 100, vec2{c.x, c.y}, false, true);
        EXPECT_FALSE(Menu_Button("button")) << "no press, no click";
    }
    // A hovered button is filled with the highlight colour.
    glClear(GL_COLOR_BUFFER_BIT);
    // The pointer hovers without any press, which is enough for the highlight fill.
    Menu_StartInput(100, 200, 100, vec2{150, 196}, false, false);
    Menu_Button("");
    // (150, 195) lies inside the button's rectangle, which is filled with the highlight colour
    // when hovered and left at the black background when not.
    EXPECT_EQ(TestGL_Pixel(150, 195), 0x7F7FFFFFu);
    Menu_StartInput(100, 200, 100, vec2{0, 0}, false, false);
    Menu_Button("");
    EXPECT_EQ(TestGL_Pixel(150, 195), 0x000000FFu);
}

// Only a press inside flips the value and returns true; a press at y 250 is outside the row, and a
// held button without a press changes nothing.
TEST_F(MenuTest, ToggleFlipsOnAClickOnly) {
    bool value = false;
    Menu_StartInput(100, 200, 100, vec2{150, 196}, true, true);
    EXPECT_TRUE(Menu_Toggle("toggle", &value));
    EXPECT_TRUE(value);
    Menu_StartInput(100, 200, 100, vec2{150, 196}, true, true);
    EXPECT_TRUE(Menu_Toggle("toggle", &value));
    EXPECT_FALSE(value);
    Menu_StartInput(100, 200, 100, vec2{150, 250}, true, true);
    EXPECT_FALSE(Menu_Toggle("toggle", &value));
    EXPECT_FALSE(value);
    Menu_StartInput(100, 200, 100, vec2{150, 196}, false, true);
    EXPECT_FALSE(Menu_Toggle("toggle", &value));
    EXPECT_FALSE(value);
    // The check box is filled when on.
    glClear(GL_COLOR_BUFFER_BIT);
    value = true;
    Menu_StartInput(100, 200, 100, vec2{0, 0}, false, false);
    Menu_Toggle("", &value);
    // (104, 196) falls inside the check box, which is filled with the white text colour when the
    // value is on.
    EXPECT_EQ(TestGL_Pixel(104, 196), 0xFFFFFFFFu);
}

TEST_F(MenuTest, WindowedMenuStaysWhereItFirstStarted) {
    // A new windowed menu has framePosition.x of -1; the first start places it at (10, 400) and
    // the second start's (300, 300) is ignored.
    Menu* windowed = Menu_CreateWindowed(Font_GetDebugFont(), 1.0f, 1.1f, 120, 80, "Nodes");
    EXPECT_FLOAT_EQ(windowed->framePosition.x, -1.0f);
    Menu_SetActive(windowed);
    Menu_StartInput(10, 400, 50, vec2{0, 0}, false, false);
    Menu_StartInput(300, 300, 50, vec2{0, 0}, false, false);
    EXPECT_FLOAT_EQ(windowed->framePosition.x, 10.0f);
    EXPECT_FLOAT_EQ(windowed->framePosition.y, 400.0f);
    EXPECT_FLOAT_EQ(windowed->x, 10.0f);
    // Content starts 8 units below the frame's top, below the title bar.
    EXPECT_FLOAT_EQ(windowed->y, 400.0f - 8.0f); // below the title bar
    EXPECT_FLOAT_EQ(windowed->width, 120.0f);
    // Background, title bar and border.
    EXPECT_EQ(TestGL_Pixel(60, 350), 0x000000FFu);
    EXPECT_EQ(TestGL_Pixel(100, 393), 0xFFFFFFFFu);
    EXPECT_EQ(TestGL_Pixel(9, 350), 0x7F7FFFFFu);
}

TEST_F(MenuTest, NothingHappensWithoutAnActiveMenu) {
    // With no active menu every call below must do nothing: no click, no toggle, no colour change
    // on the old menu and no drawing over the grey clear.
    Menu_SetActive(nullptr);
    glClear(GL_COLOR_BUFFER_BIT);
    bool value = false;
    Menu_StartInput(100, 200, 100, vec2{150, 196}, true, true);
    Menu_SetColors(0xFF0000FF, 0, 0);
    Menu_Text("text");
    Menu_TextF("%s", "text");
    EXPECT_FALSE(Menu_Button("button"));
    EXPECT_FALSE(Menu_Toggle("toggle", &value));
    EXPECT_FALSE(Menu_Flag("flag", true));
    Menu_Panel(10, 0xFFFFFFFF);
    EXPECT_FALSE(value);
    EXPECT_EQ(menu->backgroundColor, 0x000000FFu);
    EXPECT_EQ(TestGL_Pixel(150, 196), 0x333333FFu);
}

TEST_F(MenuTest, ReadsTheControllerPointer) {
    WiiController* controller = ruvo_GetController(0);
    // With the window size not yet known, window pixel (30, 100) maps to screen (30, 380) because
    // y flips against the 480 height.
    controller->cursorPosition = vec2{30, 100};
    _WiiController_SetButtonDown(controller, ButtonA);
    Menu_ReadDefaultInputs();
    Menu_Start(0, 0, 10);
    EXPECT_FLOAT_EQ(menu->cursor.x, 30.0f);
    EXPECT_FLOAT_EQ(menu->cursor.y, 380.0f);
    // On the frame the button goes down both press and down are set; after
    // WiiController_StartFrame only down stays.
    EXPECT_TRUE(menu->press);
    EXPECT_TRUE(menu->down);
    WiiController_StartFrame(controller);
    Menu_ReadDefaultInputs();
    Menu_Start(0, 0, 10);
    EXPECT_FALSE(menu->press);
    EXPECT_TRUE(menu->down);
    // The button, inputs and cursor are reset so later tests start with the controller at rest.
    _WiiController_SetButtonUp(controller, ButtonA);
    WiiController_ZeroAllInputs(controller);
    controller->cursorPosition = vec2{0, 0};
    Menu_ReadDefaultInputs();
}

// The pointer arrives in window pixels; the show's screen sits in the window
// letterboxed (centred, scaled to fit, bars on the sides or above and below).
TEST_F(MenuTest, PointerMapsThroughTheLetterbox) {
    // Worked case: a 1920 x 1080 window scales the 640 x 480 screen by min(3, 2.25) = 2.25, so it
    // is 1440 wide with 240-pixel bars at each side; pixel 120 maps to (120 - 240) / 2.25, about
    // -53, left of the screen. A 320 x 480 window scales by 0.5 with 120-pixel bars above and
    // below, so (160, 130) becomes x 320 and y 480 - (130 - 120) / 0.5 = 460.
    const struct {
        const char* what;
        float windowWidth, windowHeight;
        float px, py; // window pixel, origin top left
        float x, y;   // logical screen, y up
    } cases[] = {
        {"window size not known yet", 0, 0, 30, 100, 30, 380},
        {"the screen's own size", 640, 480, 30, 100, 30, 380},
        {"twice the size", 1280, 960, 60, 200, 30, 380},
        {"wide: bars left and right", 1920, 1080, 240 + 2.25f * 30, 1080 - 2.25f * 380, 30, 380},
        {"wide: the left bar", 1920, 1080, 120, 540, (120 - 240) / 2.25f, 240},
        {"tall: bars above and below", 640, 600, 30, 60 + 100, 30, 380},
        {"tall: the top bar", 640, 600, 320, 30, 320, 510},
        {"narrow: bars above and below", 320, 480, 160, 130, 320, 460},
    };
    WiiController* controller = ruvo_GetController(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A size of (0, 0) is read as the screen's own 640 x 480, as in the first case.
        controller->windowSize = vec2{c.windowWidth, c.windowHeight};
        controller->cursorPosition = vec2{c.px, c.py};
        Menu_ReadDefaultInputs();
        Menu_Start(0, 0, 10);
        EXPECT_NEAR(menu->cursor.x, c.x, 1e-3);
        EXPECT_NEAR(menu->cursor.y, c.y, 1e-3);
    }

    // A click on a button in a full-screen window lands on the button: its
    // rectangle is (100, 200) to (200, 192), its middle (150, 196) on screen.
    controller->windowSize = vec2{1920, 1080};
    // 240 + 2.25 × 150 = 577.5 and 1080 - 2.25 × 196 = 639 map back to the button's middle (150,
    // 196).
    controller->cursorPosition = vec2{240 + 2.25f * 150, 1080 - 2.25f * 196};
    _WiiController_SetButtonDown(controller, ButtonA);
    Menu_ReadDefaultInputs();
    Menu_Start(100, 200, 100);
    EXPECT_TRUE(Menu_Button("button"));
    // One pixel into the bar beside it is not on it.
    controller->cursorPosition = vec2{240 + 2.25f * 99, 1080 - 2.25f * 196};
    Menu_ReadDefaultInputs();
    Menu_Start(100, 200, 100);
    EXPECT_FALSE(Menu_Button("button"));

    // The window size goes back to unknown so later tests map pixels one to one.
    WiiController_ZeroAllInputs(controller);
    controller->windowSize = vec2{0, 0};
    Menu_ReadDefaultInputs();
}

} // namespace
