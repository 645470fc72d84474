// ruvo-menu: the immediate-mode debugging menu.
#include "ruvo/ruvo-menu.h"
#include "ruvo/ruvo-controller.h"
#include "ruvo/ruvo-draw2d.h"
#include "ruvo/ruvo-log.h"
#include "ruvo/ruvo-system.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Draws an immediate-mode menu in which each widget draws itself at the active menu's current row,
// tests the pointer against that row and moves y down. Menu_SetActive picks the Menu that every
// later call works on. Menu_Start or Menu_StartInput then sets the origin and captures the
// pointer, and the widgets follow in layout order. With no active menu, every call does nothing.
// Menu_ReadDefaultInputs fills these statics from controller 0 so that Menu_Start can pass them
// on.
static Menu* menu = nullptr;
static vec2 cursorPosition_ = {0.0f, 0.0f};
static bool mouseDown_ = false;
static bool mousePress_ = false;

static int16_t _Menu_Int(float v) {
    return (int16_t)(int)v;
}

// Text height and row height of the active menu.
static int16_t _Menu_TextHeight() {
    return _Menu_Int(menu->font->characterHeight * menu->textScale);
}

// With a font 8 high, scale 1 and spacing 1.1, this is 8.8 truncated to 8, while Menu_Text steps
// 8.8 per line.
static int16_t _Menu_RowHeight() {
    return _Menu_Int(menu->font->characterHeight * menu->textScale * menu->rowSpacing);
}

Menu* Menu_Create(Font* font, float textScale, float rowSpacing) {
    Menu* m = (Menu*)ruvo_AllocateAlignedMemory(sizeof(Menu));
    // The memset zeroes every field, including windowed, title and the layout state; the colours
    // are RGBA with alpha in the low byte.
    memset(m, 0, sizeof(Menu));
    m->textScale = textScale;
    m->rowSpacing = rowSpacing;
    m->backgroundColor = 0x000000FF;
    m->textColor = 0xFFFFFFFF;
    m->highlightColor = 0x7F7FFFFF;
    m->font = font;
    return m;
}

Menu* Menu_CreateDefault() {
    return Menu_Create(Font_GetDebugFont(), 1.0f, 1.1f);
}

Menu* Menu_CreateWindowed(Font* font, float textScale, float rowSpacing, int16_t width,
                          int16_t height, const char* title) {
    Menu* m = Menu_Create(font, textScale, rowSpacing);
    m->windowed = true;
    m->title = title;
    m->frameWidth = width;
    m->frameHeight = height;
    // A negative x marks the frame as unplaced: the first Menu_StartInput moves it to that call's
    // x and y, and later calls keep it there.
    m->framePosition = vec2{-1.0f, -1.0f};
    return m;
}

void Menu_SetActive(Menu* m) {
    menu = m;
}

void Menu_SetColors(uint32_t background, uint32_t text, uint32_t highlight) {
    if (!menu) return;
    menu->backgroundColor = background;
    menu->textColor = text;
    menu->highlightColor = highlight;
}

void Menu_ReadDefaultInputs() {
    WiiController* controller = ruvo_GetController(0);
    cursorPosition_ =
        ruvo_WindowToScreen(WiiController_GetCursorPosition(controller), controller->windowSize);
    mouseDown_ = WiiController_ButtonHeld(controller, ButtonA);
    mousePress_ = WiiController_ButtonPress(controller, ButtonA);
}

void Menu_Start(int16_t x, int16_t y, int16_t width) {
    Menu_StartInput(x, y, width, cursorPosition_, mousePress_, mouseDown_);
}

void _Menu_Borders() {
    if (!menu) return;
    int16_t X = _Menu_Int(menu->framePosition.x), Y = _Menu_Int(menu->framePosition.y);
    int16_t right = _Menu_Int(X + menu->frameWidth), bottom = _Menu_Int(Y - menu->frameHeight);
    // The frame is filled with the background colour and outlined one pixel outside in the
    // highlight colour. menu->cursor still holds the previous start's pointer here, because
    // Menu_StartInput stores the new one only afterwards.
    Draw2D_Rect(X, Y, right, bottom, menu->backgroundColor);
    Draw2D_RectLines((int16_t)(X - 1), (int16_t)(Y + 1), (int16_t)(right + 1),
                     (int16_t)(bottom - 1), menu->highlightColor);
    Draw2D_Line(0, 0, _Menu_Int(menu->cursor.x), _Menu_Int(menu->cursor.y), 0xFFFFFFFF);
}

void _Menu_TitleBar() {
    if (!menu) return;
    int16_t X = _Menu_Int(menu->framePosition.x), Y = _Menu_Int(menu->framePosition.y);
    int16_t th = _Menu_TextHeight();
    Draw2D_Rect(X, Y, _Menu_Int(X + menu->frameWidth), (int16_t)(Y - th), menu->textColor);
    Font_Print(menu->font, menu->highlightColor, X + 2, Y, th, menu->title ? menu->title : "");
    // Moves y down by one text height so that the first widget sits below the title bar.
    menu->y -= th;
}

void Menu_StartInput(int16_t x, int16_t y, int16_t width, vec2 pointer, bool press, bool down) {
    if (!menu) return;
    // A docked menu takes its position and width from the call; a windowed one ignores them once
    // placed and draws its frame and title first.
    if (!menu->windowed) {
        menu->x = x;
        menu->y = y;
        menu->width = width;
    } else {
        if (menu->framePosition.x < 0.0f) menu->framePosition = vec2{(float)x, (float)y};
        menu->x = menu->framePosition.x;
        menu->y = menu->framePosition.y;
        menu->width = menu->frameWidth;
        _Menu_Borders();
        _Menu_TitleBar();
    }
    menu->cursor = pointer;
    menu->press = press;
    menu->down = down;
}

static void _Menu_Print(float x, float y, float height, uint32_t alignX, const char* text) {
    Font_PrintAligned(menu->font, menu->textColor, x, y, height, alignX, AlignStart, text);
}

void Menu_Text(const char* text) {
    if (!menu) return;
    int16_t th = _Menu_TextHeight();
    _Menu_Print(_Menu_Int(menu->x), _Menu_Int(menu->y), th, AlignStart, text);
    // Text lines keep the fractional step in y, while buttons step by the truncated row height.
    menu->y -= th * menu->rowSpacing;
}

void Menu_TextF(const char* format, ...) {
    if (!menu) return;
    char* buffer = ruvo_GetPrintfBuffer();
    // Uses the buffer shared with the formatted log calls, so the text lives only until the next
    // formatted call.
    memset(buffer, 0, RUVO_PRINTF_BUFFER_SIZE);
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, RUVO_PRINTF_BUFFER_SIZE, format, args);
    va_end(args);
    Menu_Text(buffer);
}

void Menu_Icon(IconSymbol icon, uint32_t color) {
    if (!menu) return;
    int16_t th = _Menu_TextHeight();
    Font_Icon(menu->font, color, _Menu_Int(menu->x), _Menu_Int(menu->y), th, AlignStart, AlignStart,
              icon);
    menu->y -= th * menu->rowSpacing;
}

// The pointer over the row (X, Y) to (X + width, Y - rh), edges included.
static bool _Menu_Hovered(int16_t X, int16_t Y, int16_t rh) {
    int16_t CX = _Menu_Int(menu->cursor.x), CY = _Menu_Int(menu->cursor.y);
    return X <= CX && CX <= X + menu->width && Y - rh <= CY && CY <= Y;
}

bool Menu_Button(const char* text) {
    if (!menu) return false;
    int16_t X = _Menu_Int(menu->x), Y = _Menu_Int(menu->y), rh = _Menu_RowHeight();
    bool hovered = _Menu_Hovered(X, Y, rh);
    Draw2D_Rect(X, Y, _Menu_Int(X + menu->width), (int16_t)(Y - rh),
                hovered ? menu->highlightColor : menu->backgroundColor);
    // rh / rowSpacing turns the row height back into roughly the text height for the label.
    _Menu_Print(X, Y, rh / menu->rowSpacing, AlignStart, text);
    menu->y -= rh;
    // True only while a press arrives with the pointer over the row.
    return hovered && menu->press;
}

bool Menu_Toggle(const char* text, bool* value) {
    if (!menu) return false;
    int16_t X = _Menu_Int(menu->x), Y = _Menu_Int(menu->y), rh = _Menu_RowHeight();
    bool hovered = _Menu_Hovered(X, Y, rh);
    Draw2D_RectLines(X, Y, _Menu_Int(X + menu->width), (int16_t)(Y - rh),
                     hovered ? menu->highlightColor : menu->backgroundColor);
    // The check box sits 2 pixels inside the row's left end and is rh - 4 wide. It is filled when
    // *value is true and outlined when false, and the label starts 4 pixels past rh.
    int16_t bx0 = (int16_t)(X + 2), by0 = (int16_t)(Y - 2);
    int16_t bx1 = (int16_t)(X + rh - 2), by1 = (int16_t)(Y - rh + 2);
    if (*value)
        Draw2D_Rect(bx0, by0, bx1, by1, menu->textColor);
    else
        Draw2D_RectLines(bx0, by0, bx1, by1, menu->textColor);
    _Menu_Print(X + rh + 4, Y, rh / menu->rowSpacing, AlignStart, text);
    menu->y -= rh + 1;
    // *value flips only on a press over the row, after the box has already been drawn with the old
    // value.
    if (!hovered || !menu->press) return false;
    *value = !*value;
    return true;
}

bool Menu_Flag(const char* text, bool on) {
    if (!menu) return false;
    int16_t X = _Menu_Int(menu->x), Y = _Menu_Int(menu->y), rh = _Menu_RowHeight();
    // Shows on or off as a highlight or background strip with a centred label; it reads no input.
    int16_t width = _Menu_Int(menu->width);
    Draw2D_Rect(X, Y, (int16_t)(X + width), (int16_t)(Y - rh),
                on ? menu->highlightColor : menu->backgroundColor);
    _Menu_Print(X + width / 2, Y, rh / menu->rowSpacing, AlignCenter, text);
    menu->y -= rh;
    return false;
}

void Menu_Panel(int height, uint32_t color) {
    if (!menu) return;
    int16_t X = _Menu_Int(menu->x), Y = _Menu_Int(menu->y);
    Draw2D_Rect(X, Y, _Menu_Int(X + menu->width), (int16_t)(Y - height), color);
    menu->y -= height;
}

void Menu_Separator() {}
