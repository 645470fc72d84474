// Keyboard and mouse mapping onto the controller, and the per-tick frame rules.
#include "ruvo/pc-input.h"
#include "ruvo/pc-platform.h"

#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <cstdlib>
#include <vector>

namespace {

// The fixture resets the platform's one controller before each test, so buttons and axes left by
// an earlier test cannot leak into the next.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pad = Platform_GetController();
        // Initialising with number 0 clears buttons and cursor, as the Init check further down
        // confirms for number 5.
        WiiController_Init(pad, 0);
    }
    WiiController* pad = nullptr;
};

// Each row gives a press, its release and the one button both should touch. 27 is Escape, special
// keys 5 and 100 to 103 are GLUT's F5 and arrow codes, and mouse buttons 0 and 2 are left and
// right with state 0 down and 1 up.
TEST_F(InputTest, KeysAndMouseButtonsMapOntoButtons) {
    struct {
        void (*down)();
        void (*up)();
        uint32_t button;
    } cases[] = {
        {[] { keyboardDown(27, 0, 0); }, [] { keyboardUp(27, 0, 0); }, ButtonHome},
        {[] { keyboardDown('1', 0, 0); }, [] { keyboardUp('1', 0, 0); }, Button1},
        {[] { keyboardDown('2', 0, 0); }, [] { keyboardUp('2', 0, 0); }, Button2},
        {[] { keyboardDown('e', 0, 0); }, [] { keyboardUp('e', 0, 0); }, ButtonPlus},
        {[] { keyboardDown('q', 0, 0); }, [] { keyboardUp('q', 0, 0); }, ButtonMinus},
        {[] { specialKeyDown(5, 0, 0); }, [] { specialKeyUp(5, 0, 0); }, ButtonPlus},
        {[] { specialKeyDown(100, 0, 0); }, [] { specialKeyUp(100, 0, 0); }, ButtonLeft},
        {[] { specialKeyDown(101, 0, 0); }, [] { specialKeyUp(101, 0, 0); }, ButtonUp},
        {[] { specialKeyDown(102, 0, 0); }, [] { specialKeyUp(102, 0, 0); }, ButtonRight},
        {[] { specialKeyDown(103, 0, 0); }, [] { specialKeyUp(103, 0, 0); }, ButtonDown},
        {[] { mouseKey(0, 0, 0, 0); }, [] { mouseKey(0, 1, 0, 0); }, ButtonA},
        {[] { mouseKey(2, 0, 0, 0); }, [] { mouseKey(2, 1, 0, 0); }, ButtonB},
    };
    for (auto& c : cases) {
        // Zeroing first keeps the previous row's released bits from showing up here.
        WiiController_ZeroAllInputs(pad);
        c.down();
        EXPECT_EQ(pad->pressedButtons, c.button);
        EXPECT_EQ(pad->heldButtons, c.button);
        // Starting a frame between down and up clears the pressed bit, so the release is checked
        // on its own.
        WiiController_StartFrame(pad);
        c.up();
        EXPECT_EQ(pad->heldButtons, 0u);
        EXPECT_EQ(pad->releasedButtons, c.button);
    }
}

// Upper-case letters, an unmapped letter, F1 (special key 1) and the middle mouse button (1) must
// all leave buttons and the stick untouched.
TEST_F(InputTest, OtherKeysUpperCaseAndMiddleButtonDoNothing) {
    keyboardDown('A', 0, 0);
    keyboardDown('E', 0, 0);
    keyboardDown('x', 0, 0);
    specialKeyDown(1, 0, 0);
    mouseKey(1, 0, 0, 0);
    EXPECT_EQ(pad->pressedButtons, 0u);
    EXPECT_EQ(pad->heldButtons, 0u);
    EXPECT_EQ(pad->nunchukJoystickDirection.x, 0.0f);
}

// Down and up both arrive before any frame starts: the press and the release are both seen, but
// the held state is already gone.
TEST_F(InputTest, ClickBetweenTicksIsPressedAndReleasedButNotHeld) {
    mouseKey(0, 0, 10, 10);
    mouseKey(0, 1, 10, 10);
    EXPECT_TRUE(WiiController_ButtonPress(pad, ButtonA));
    EXPECT_TRUE(WiiController_ButtonRelease(pad, ButtonA));
    EXPECT_FALSE(WiiController_ButtonHeld(pad, ButtonA));
    WiiController_StartFrame(pad);
    // A new frame clears both edge bits, so the click is reported for one tick only.
    EXPECT_FALSE(WiiController_ButtonPress(pad, ButtonA));
    EXPECT_FALSE(WiiController_ButtonRelease(pad, ButtonA));
}

TEST_F(InputTest, HoldAcrossTicksPressesOnceAndReleasesAfterUp) {
    mouseKey(0, 0, 0, 0);
    for (int tick = 0; tick < 5; ++tick) {
        // Only the first tick reports the press, because each StartFrame clears it while the held
        // bit stays.
        EXPECT_EQ(WiiController_ButtonPress(pad, ButtonA), tick == 0) << tick;
        EXPECT_TRUE(WiiController_ButtonHeld(pad, ButtonA));
        EXPECT_FALSE(WiiController_ButtonRelease(pad, ButtonA));
        WiiController_StartFrame(pad);
    }
    mouseKey(0, 1, 0, 0);
    EXPECT_TRUE(WiiController_ButtonRelease(pad, ButtonA));
    EXPECT_FALSE(WiiController_ButtonHeld(pad, ButtonA));
}

// 'e' and F5 both map to Plus. Releasing F5 clears the held bit even though 'e' is still down, so
// keys are not counted per button.
TEST_F(InputTest, TwoKeysOfOneButtonShareItsState) {
    keyboardDown('e', 0, 0);
    specialKeyDown(5, 0, 0);
    specialKeyUp(5, 0, 0);
    EXPECT_FALSE(WiiController_ButtonHeld(pad, ButtonPlus));
}

// Each axis takes the value of the most recent key: 'a' overrides 'd', and 's' overrides 'w'.
// Releasing either key of a pair rests the axis.
TEST_F(InputTest, JoystickAxesFollowTheLastKey) {
    keyboardDown('d', 0, 0);
    EXPECT_EQ(pad->nunchukJoystickDirection.x, 1.0f);
    keyboardDown('a', 0, 0);
    EXPECT_EQ(pad->nunchukJoystickDirection.x, -1.0f);
    keyboardUp('a', 0, 0); // "d" is still down, yet the axis rests
    EXPECT_EQ(pad->nunchukJoystickDirection.x, 0.0f);
    keyboardDown('w', 0, 0);
    EXPECT_EQ(pad->nunchukJoystickDirection.y, -1.0f);
    keyboardDown('s', 0, 0);
    EXPECT_EQ(pad->nunchukJoystickDirection.y, 1.0f);
    keyboardUp('w', 0, 0);
    EXPECT_EQ(pad->nunchukJoystickDirection.y, 0.0f);
    // Stick keys move only the axis and never press a button.
    EXPECT_EQ(pad->pressedButtons, 0u);
}

TEST_F(InputTest, PointerMasksAndRoll) {
    mouseMove(123, 45);
    vec2 p = WiiController_GetCursorPosition(pad);
    EXPECT_EQ(p.x, 123.0f);
    EXPECT_EQ(p.y, 45.0f);
    mouseKey(2, 0, 0, 0);
    // A mask is pressed if any of its bits is: A|B holds because B went down, while A|1 does not.
    EXPECT_TRUE(WiiController_ButtonPress(pad, ButtonA | ButtonB));
    EXPECT_FALSE(WiiController_ButtonPress(pad, ButtonA | Button1));
    EXPECT_EQ(WiiController_GetRoll(pad), 0.0f);
    // Controller 3 gives the same controller as controller 0.
    EXPECT_EQ(ruvo_GetController(3), ruvo_GetController(0));
    // Re-initialising with another number stores it and clears buttons and cursor again.
    WiiController_Init(pad, 5);
    EXPECT_EQ(pad->controllerNumber, 5);
    EXPECT_EQ(pad->heldButtons, 0u);
    EXPECT_EQ(WiiController_GetCursorPosition(pad).x, 0.0f);
}

// The pointer's pixels mean something only with the size of the window they
// were read in (the menu maps them through the letterbox with it).
TEST_F(InputTest, PointerMotionCarriesTheWindowSize) {
    mouseMove(5, 6); // no GLUT window: the size stays unknown
    EXPECT_EQ(pad->windowSize.x, 0.0f);
    EXPECT_EQ(pad->windowSize.y, 0.0f);

    const char* display = getenv("DISPLAY");
    // The test is skipped without a display, because a GLUT window cannot be created.
    if (!display || !*display) GTEST_SKIP() << "no display for a GLUT window";
    // glutInit is called only when GLUT has not been set up yet, so an earlier test that already
    // initialised it is not disturbed.
    if (!glutGet(GLUT_INIT_STATE)) {
        int argc = 0;
        char* argv[] = {nullptr};
        glutInit(&argc, argv);
    }
    glutInitWindowSize(800, 600);
    // The window is made current here, so the next motion reads its 800 by 600 size.
    int window = glutCreateWindow("input test");
    mouseMove(10, 20);
    EXPECT_EQ(pad->cursorPosition.x, 10.0f);
    EXPECT_EQ(pad->cursorPosition.y, 20.0f);
    EXPECT_EQ(pad->windowSize.x, 800.0f);
    EXPECT_EQ(pad->windowSize.y, 600.0f);
    // The window is destroyed so later tests go back to having no GLUT window.
    glutDestroyWindow(window);
}

// The hook sees every key going down, in order, with its modifiers; outside
// GLUT's callbacks none are held.
struct HookedKey {
    int key;
    bool special;
    int modifiers;
};
// The hook lambda captures nothing, so its records go to this file-level vector.
static std::vector<HookedKey> hooked_;

TEST_F(InputTest, KeyHookSeesEveryKeyDownWithItsModifiers) {
    static_assert(InputShift == GLUT_ACTIVE_SHIFT && InputCtrl == GLUT_ACTIVE_CTRL &&
                      InputAlt == GLUT_ACTIVE_ALT,
                  "the modifier bits are GLUT's");
    // The vector is static and outlives the test, so it is emptied first in case the test runs
    // more than once.
    hooked_.clear();
    Input_SetKeyHook([](int key, bool special, int modifiers) {
        hooked_.push_back({key, special, modifiers});
    });
    // Only the key-down reaches the hook; the matching key-up adds no record.
    keyboardDown('x', 0, 0);
    keyboardUp('x', 0, 0);
    specialKeyDown(GLUT_KEY_UP, 0, 0);
    keyboardDown(127, 0, 0);
    // A null hook removes it, so the 'y' below must not be recorded.
    Input_SetKeyHook(nullptr);
    keyboardDown('y', 0, 0);
    // That leaves three records: 'x', the Up arrow as a special key, and 127, each in the order
    // pressed.
    ASSERT_EQ(hooked_.size(), 3u);
    EXPECT_EQ(hooked_[0].key, 'x');
    EXPECT_FALSE(hooked_[0].special);
    EXPECT_EQ(hooked_[1].key, GLUT_KEY_UP);
    EXPECT_TRUE(hooked_[1].special);
    EXPECT_EQ(hooked_[2].key, 127);
    for (const HookedKey& k : hooked_) EXPECT_EQ(k.modifiers, 0);
}

} // namespace
