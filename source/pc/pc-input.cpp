// pc-input: keyboard and mouse into the one controller.
#include "ruvo/pc-input.h"
#include "ruvo/pc-platform.h"

#include <GL/freeglut.h>

static_assert(InputKeyF1 == GLUT_KEY_F1 && InputKeyF5 == GLUT_KEY_F5 &&
                  InputKeyLeft == GLUT_KEY_LEFT && InputKeyUp == GLUT_KEY_UP &&
                  InputKeyRight == GLUT_KEY_RIGHT && InputKeyDown == GLUT_KEY_DOWN &&
                  InputKeyPageUp == GLUT_KEY_PAGE_UP && InputKeyPageDown == GLUT_KEY_PAGE_DOWN &&
                  InputKeyHome == GLUT_KEY_HOME && InputKeyEnd == GLUT_KEY_END &&
                  InputKeyF2 == GLUT_KEY_F2 && InputKeyInsert == GLUT_KEY_INSERT,
              "the special keys are GLUT's codes");

// Returns 0 for any key that presses no button, and callers take 0 as "leave the controller
// alone". The w, a, s and d keys never reach this table because _Input_Key tries the joystick
// first.
static uint32_t _Input_KeyButton(unsigned char key) {
    switch (key) {
        case InputKeyEscape: return ButtonHome;
        case '1': return Button1;
        case '2': return Button2;
        case 'e': return ButtonPlus;
        case 'q': return ButtonMinus;
        default: return 0;
    }
}

// Works on GLUT's special-key codes, which the static_assert above ties to the InputKey names. F5
// gives the same Plus button as 'e'. Any other key gives 0.
static uint32_t _Input_SpecialButton(int key) {
    switch (key) {
        case InputKeyF5: return ButtonPlus;
        case InputKeyLeft: return ButtonLeft;
        case InputKeyUp: return ButtonUp;
        case InputKeyRight: return ButtonRight;
        case InputKeyDown: return ButtonDown;
        default: return 0;
    }
}

// Only changes the key while Ctrl is held. A key from 1 to 26 becomes 'a' to 'z', so 3 becomes
// 'c'. An uppercase letter becomes lowercase, so 'C' (67) becomes 'c'. Every other key, or any key
// without Ctrl, passes through unchanged.
int Input_CharacterOf(int key, int modifiers) {
    if (!(modifiers & InputCtrl)) return key;
    if (key >= 1 && key <= 26) return 'a' + key - 1;
    if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
    return key;
}

// The joystick keys: which axis and which direction a key pushes.
static bool _Input_Joystick(unsigned char key, float** axis, float* direction) {
    // The pointers handed back point into the controller's own joystick vector, so the caller's
    // write moves the shared stick directly. 'w' sets y to -1 and 's' sets y to +1, so up is
    // negative.
    vec2* stick = &Platform_GetController()->nunchukJoystickDirection;
    switch (key) {
        case 'a':
            *axis = &stick->x;
            *direction = -1.0f;
            return true;
        case 'd':
            *axis = &stick->x;
            *direction = 1.0f;
            return true;
        case 'w':
            *axis = &stick->y;
            *direction = -1.0f;
            return true;
        case 's':
            *axis = &stick->y;
            *direction = 1.0f;
            return true;
        default: return false;
    }
}

// A joystick key sets its axis to full deflection on press and to 0 on release, whatever the
// opposite key is doing. The joystick keys never reach the button table.
static void _Input_Key(unsigned char key, bool down) {
    WiiController* controller = Platform_GetController();
    float* axis;
    float direction;
    if (_Input_Joystick(key, &axis, &direction)) {
        *axis = down ? direction : 0.0f;
        return;
    }
    uint32_t button = _Input_KeyButton(key);
    if (!button) return;
    if (down)
        _WiiController_SetButtonDown(controller, button);
    else
        _WiiController_SetButtonUp(controller, button);
}

// Optional observer of key presses; null means none is called.
static InputKeyHook keyHook_ = nullptr;

void Input_SetKeyHook(InputKeyHook hook) {
    keyHook_ = hook;
}

// The modifiers of the key being reported: GLUT knows them only inside its
// input callbacks (called from elsewhere, as tests do, none are held).
static int _Input_Modifiers() {
    // Returns 0 before glutInit and whenever no window is current, because glutGetModifiers is
    // only asked inside a live GLUT window.
    if (!glutGet(GLUT_INIT_STATE) || glutGetWindow() == 0) return 0;
    const int modifiers = glutGetModifiers();
    return modifiers & (InputShift | InputCtrl | InputAlt);
}

void keyboardDown(unsigned char key, int, int) {
    // The hook sees the press before the controller changes. Its second argument, false, marks an
    // ordinary key; releases are not passed to the hook.
    if (keyHook_) keyHook_(key, false, _Input_Modifiers());
    _Input_Key(key, true);
}
void keyboardUp(unsigned char key, int, int) {
    _Input_Key(key, false);
}

void specialKeyDown(int key, int, int) {
    // Special keys reach the hook with true as the second argument, so one hook can tell the two
    // kinds of key codes apart.
    if (keyHook_) keyHook_(key, true, _Input_Modifiers());
    uint32_t button = _Input_SpecialButton(key);
    if (button) _WiiController_SetButtonDown(Platform_GetController(), button);
}

void specialKeyUp(int key, int, int) {
    uint32_t button = _Input_SpecialButton(key);
    if (button) _WiiController_SetButtonUp(Platform_GetController(), button);
}

static InputMouseHook mouseHook_ = nullptr;

void Input_SetMouseHook(InputMouseHook hook) {
    mouseHook_ = hook;
}

void mouseKey(int button, int state, int x, int y) {
    if (mouseHook_)
        mouseHook_(button, state == GLUT_DOWN, x, y,
                   glutGet(GLUT_INIT_STATE) && glutGetWindow() != 0 ? glutGetModifiers() : 0);
    // Left button (0) maps to A and right button (2) maps to B. Any other button reaches only the
    // hook.
    uint32_t mapped = button == 0 ? (uint32_t)ButtonA : button == 2 ? (uint32_t)ButtonB : 0u;
    if (!mapped) return;
    // GLUT reports a press as state 0 (GLUT_DOWN) and a release as any other state.
    if (state == 0)
        _WiiController_SetButtonDown(Platform_GetController(), mapped);
    else
        _WiiController_SetButtonUp(Platform_GetController(), mapped);
}

void mouseMove(int x, int y) {
    // Motion reaches the hook as button -1, not pressed, with no modifiers.
    if (mouseHook_) mouseHook_(-1, false, x, y, 0);
    WiiController* controller = Platform_GetController();
    controller->cursorPosition = vec2{(float)x, (float)y};
    // GLUT reports motion in its current window, whose size gives the pointer
    // its meaning; called outside GLUT's loop (tests) the size stays as it was.
    if (glutGet(GLUT_INIT_STATE) && glutGetWindow() != 0)
        controller->windowSize =
            vec2{(float)glutGet(GLUT_WINDOW_WIDTH), (float)glutGet(GLUT_WINDOW_HEIGHT)};
}
