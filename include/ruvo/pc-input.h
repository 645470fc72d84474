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
// key by its GLUT code (GLUT_KEY_*) with `special` set. Repeats of a held key
// reach it too.
#pragma once

typedef void (*InputKeyHook)(int key, bool special);
// Null removes the hook.
void Input_SetKeyHook(InputKeyHook hook);

void keyboardDown(unsigned char key, int x, int y);
void keyboardUp(unsigned char key, int x, int y);
void specialKeyDown(int key, int x, int y);
void specialKeyUp(int key, int x, int y);
void mouseKey(int button, int state, int x, int y);
void mouseMove(int x, int y);
