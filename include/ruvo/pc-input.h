// pc-input: GLUT's keyboard and mouse callbacks, mapped onto the controller.
//
// Escape is Home, "1" and "2" the number buttons, "e" and F5 Plus, "q" Minus,
// the arrows the pad, the left and right mouse buttons A and B; "a"/"d" and
// "w"/"s" set the joystick's x and y (releasing either key of a pair sets
// that axis to 0). Characters compare exactly: upper case does nothing.
// Pointer motion stores the position in window pixels together with the
// size of the window it moved in (the controller's windowSize).
#pragma once

void keyboardDown(unsigned char key, int x, int y);
void keyboardUp(unsigned char key, int x, int y);
void specialKeyDown(int key, int x, int y);
void specialKeyUp(int key, int x, int y);
void mouseKey(int button, int state, int x, int y);
void mouseMove(int x, int y);
