// pc-input: GLUT's keyboard and mouse callbacks, mapped onto the controller.
//
// Escape is Home, "1" and "2" the number buttons, "e" and F5 Plus, "q" Minus,
// the arrows the pad, the left and right mouse buttons A and B; "a"/"d" and
// "w"/"s" set the joystick's x and y (releasing either key of a pair sets
// that axis to 0). Characters compare exactly: upper case does nothing.
// Pointer motion stores the position in window pixels together with the
// size of the window it moved in (the controller's windowSize).
//
// A key hook (Input_SetKeyHook) sees every key that goes down, mapped or not,
// before the controller does: a character key by its character, a special
// key by its GLUT code (GLUT_KEY_*) with `special` set, and the modifier keys
// held with it. Repeats of a held key reach it too. GLUT gives a character
// typed with Ctrl as its control code (Ctrl+Z is 26) and Delete as 127.
#pragma once

// Modifier keys held, as bits (the values of GLUT's GLUT_ACTIVE_*).
enum InputModifier {
    InputShift = 1,
    InputCtrl = 2,
    InputAlt = 4,
};

// Character keys by the codes GLUT gives them.
enum InputKey {
    InputKeyBackspace = 8,
    InputKeyTab = 9,
    InputKeyEnter = 13,
    InputKeyEscape = 27,
    InputKeyDelete = 127,
};
// Special keys (`special` set) by their GLUT codes.
enum InputSpecialKey {
    InputKeyF1 = 1,
    InputKeyF2 = 2,
    InputKeyF5 = 5,
    InputKeyLeft = 100,
    InputKeyUp = 101,
    InputKeyRight = 102,
    InputKeyDown = 103,
    InputKeyPageUp = 104,
    InputKeyPageDown = 105,
    InputKeyHome = 106,
    InputKeyEnd = 107,
    InputKeyInsert = 108,
};
// A character key as typed with its modifiers: a letter typed with Ctrl
// held, which GLUT gives as its control code (Ctrl+Z as 26) or in upper
// case, is the lower-case letter; every other key is itself.
int Input_CharacterOf(int key, int modifiers);

// A mouse hook sees every button going down and up, GLUT's numbering (0
// left, 1 middle, 2 right; 3 and 4 a notch of the wheel up and down, each a
// press and a release), with the modifiers held, and every motion (button
// -1), in window pixels from the upper-left corner. Null removes it.
typedef void (*InputMouseHook)(int button, bool down, int x, int y, int modifiers);
void Input_SetMouseHook(InputMouseHook hook);

typedef void (*InputKeyHook)(int key, bool special, int modifiers);
// Null removes the hook.
void Input_SetKeyHook(InputKeyHook hook);

void keyboardDown(unsigned char key, int x, int y);
void keyboardUp(unsigned char key, int x, int y);
void specialKeyDown(int key, int x, int y);
void specialKeyUp(int key, int x, int y);
void mouseKey(int button, int state, int x, int y);
void mouseMove(int x, int y);
