// ruvo-controller: the engine's one input device, modelled as a console
// remote with a thumb-stick: button sets, pointer, joystick and roll.
//
// Per frame, a button can be pressed (went down since the frame began),
// released (went up since then) or held (down now). WiiController_StartFrame
// clears the pressed and released sets; the platform calls it after each
// update tick, so every press and release reaches exactly one update. On the
// PC the record is fed by the keyboard and mouse (source/pc/pc-input).
#pragma once

#include "ruvo/ruvo-types.h"

#include <cstdint>

enum WiiButton : uint32_t {
    Button1 = 0x0001,
    Button2 = 0x0002,
    ButtonB = 0x0004,
    ButtonA = 0x0008,
    ButtonMinus = 0x0010,
    ButtonHome = 0x0080,
    ButtonLeft = 0x0100,
    ButtonRight = 0x0200,
    ButtonDown = 0x0400,
    ButtonUp = 0x0800,
    ButtonPlus = 0x1000,
};

struct WiiController {
    uint32_t pressedButtons;
    uint32_t releasedButtons;
    uint32_t heldButtons;
    vec2 nunchukJoystickDirection; // each component -1, 0 or +1 on the PC
    vec2 cursorPosition;           // window pixels, origin top left, y down
    vec2 windowSize;               // of the window the pointer moved in; (0, 0) until known
    float roll;                    // never written on the PC
    uint8_t controllerNumber;
};

void WiiController_Init(WiiController* controller, uint8_t number);
void WiiController_ZeroAllInputs(WiiController* controller);
void WiiController_StartFrame(WiiController* controller);
bool WiiController_ButtonPress(const WiiController* controller, uint32_t mask);
bool WiiController_ButtonRelease(const WiiController* controller, uint32_t mask);
bool WiiController_ButtonHeld(const WiiController* controller, uint32_t mask);
vec2 WiiController_GetCursorPosition(const WiiController* controller);
vec2 WiiController_GetNunchukJoystickDirection(const WiiController* controller);
float WiiController_GetRoll(const WiiController* controller);

void _WiiController_SetButtonDown(WiiController* controller, uint32_t button);
void _WiiController_SetButtonUp(WiiController* controller, uint32_t button);
