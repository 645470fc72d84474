// ruvo-controller: the button sets and per-frame semantics of the remote.
#include "ruvo/ruvo-controller.h"

// Clears every input after setting the number, so a new controller reports nothing until events
// arrive.
void WiiController_Init(WiiController* controller, uint8_t number) {
    controller->controllerNumber = number;
    WiiController_ZeroAllInputs(controller);
}

void WiiController_ZeroAllInputs(WiiController* controller) {
    controller->pressedButtons = 0;
    controller->releasedButtons = 0;
    controller->heldButtons = 0;
    controller->nunchukJoystickDirection = vec2{0.0f, 0.0f};
    controller->cursorPosition = vec2{0.0f, 0.0f};
    controller->windowSize = vec2{0.0f, 0.0f};
    controller->roll = 0.0f;
}

// Clears only the edge sets, so held buttons carry across frames while press and release each
// report just for the frame their event came in; call before that frame's events are applied.
void WiiController_StartFrame(WiiController* controller) {
    controller->pressedButtons = 0;
    controller->releasedButtons = 0;
}

// True when any bit of mask is set, so a mask of two buttons is true if either one was pressed.
bool WiiController_ButtonPress(const WiiController* controller, uint32_t mask) {
    return (controller->pressedButtons & mask) != 0;
}
bool WiiController_ButtonRelease(const WiiController* controller, uint32_t mask) {
    return (controller->releasedButtons & mask) != 0;
}
bool WiiController_ButtonHeld(const WiiController* controller, uint32_t mask) {
    return (controller->heldButtons & mask) != 0;
}

vec2 WiiController_GetCursorPosition(const WiiController* controller) {
    return controller->cursorPosition;
}
vec2 WiiController_GetNunchukJoystickDirection(const WiiController* controller) {
    return controller->nunchukJoystickDirection;
}
float WiiController_GetRoll(const WiiController* controller) {
    return controller->roll;
}

// A press marks both pressed and held; the matching release clears held and marks released.
void _WiiController_SetButtonDown(WiiController* controller, uint32_t button) {
    controller->pressedButtons |= button;
    controller->heldButtons |= button;
}

void _WiiController_SetButtonUp(WiiController* controller, uint32_t button) {
    controller->heldButtons &= ~button;
    controller->releasedButtons |= button;
}
