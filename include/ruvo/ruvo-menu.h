// ruvo-menu: an immediate-mode menu for debugging overlays.
//
// Every frame the caller makes a menu active (Menu_SetActive), starts it at
// a position (Menu_Start) and calls one function per item; each item draws
// itself at the menu's current position, hanging down from it, and moves
// the position down by its own height. Buttons and toggles report a click
// of the pointer (the controller's cursor and ButtonA). Only a windowed
// menu's frame position, fixed by its first start, and the pointer kept for
// the next start's pointer line outlive a frame. Menus are never freed.
//
// Coordinates are the logical 640 x 480 screen with y up; colours are
// 0xRRGGBBAA words. With th = characterHeight x textScale and rh = th x
// rowSpacing (each truncated to an integer), a text line moves down by
// th x rowSpacing, a button or flag by rh, a toggle by rh + 1.
//
// With no active menu every item does nothing and returns false. Formatted
// text goes through the shared 256-byte print buffer (255 characters).
#pragma once

#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-types.h"

#include <cstdint>

struct Menu {
    float x;          // left edge of the next item
    float y;          // top edge of the next item
    float width;      // item width
    float textScale;  // text height = font characterHeight x textScale
    float rowSpacing; // row height factor of buttons, toggles, flags and text
    bool press;       // the pointer button went down this frame
    bool down;        // the pointer button is held
    vec2 cursor;      // pointer, logical coordinates
    uint32_t backgroundColor;
    uint32_t textColor;
    uint32_t highlightColor;
    bool windowed;
    const char* title;
    vec2 framePosition; // window's top-left corner; (-1, -1) until the first start
    float frameHeight;
    float frameWidth;
    Font* font;
};

// The debug font, text scale 1.0, row spacing 1.1, not windowed.
Menu* Menu_CreateDefault();
Menu* Menu_Create(Font* font, float textScale, float rowSpacing);
Menu* Menu_CreateWindowed(Font* font, float textScale, float rowSpacing, int16_t width,
                          int16_t height, const char* title);
void Menu_SetActive(Menu* menu);
void Menu_SetColors(uint32_t background, uint32_t text, uint32_t highlight);
// Reads the controller: ButtonA and the pointer, mapped from window pixels
// through the letterbox into the logical screen (ruvo_WindowToScreen).
void Menu_ReadDefaultInputs();
void Menu_Start(int16_t x, int16_t y, int16_t width);
// A windowed menu stays where it was first started and draws its window,
// title bar and a line from (0, 0) to the previous start's pointer.
void Menu_StartInput(int16_t x, int16_t y, int16_t width, vec2 pointer, bool press, bool down);

void Menu_Text(const char* text);
void Menu_TextF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Menu_Icon(IconSymbol icon, uint32_t color);
// True when clicked this frame.
bool Menu_Button(const char* text);
// True when clicked this frame; a click flips *value.
bool Menu_Toggle(const char* text, bool* value);
// Shows a state; never clickable, so always false.
bool Menu_Flag(const char* text, bool on);
void Menu_Panel(int height, uint32_t color);
void Menu_Separator();

void _Menu_Borders();
void _Menu_TitleBar();
