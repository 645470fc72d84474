// ruvo-splash: the engine's start-up screen, drawn by the platform's splash
// phase once per redisplay.
//
// The logo is the word "ruvo" in 19 slanted stroke slots (four groups of
// 7, 5, 5 and 2 slots) over the logical 640 x 480 screen, y up.
// Each slot holds byte pairs (start, length) measured in lineHeight units
// along the slanted stem from its head downward; the small letters sit in
// the band 8 to 16 of the stem's 24.7 units. A grey base layer always shows
// the whole logo; over a four-second cycle the strokes are painted in pale
// yellow one after another (two seconds), then painted back in grey. The
// library version and the platform name sit under the logo, and with the
// hold-A prompt a bar fills as A is held (120 units per second).
//
// The animation clock is a static that only grows; the splash is over once
// the returned progress (half of it) passes 1.0, after four seconds.
#pragma once

#include <cstdint>

// Draws one frame of the splash and returns its progress.
float DrawSplashScreen(float deltaSeconds, bool showHoldAMessage, float holdSeconds);
// Draws all four letter groups from x; returns the x of the text column.
float DrawLetters(float x, float slant, uint32_t color, bool animate, float progress);
// Draws one stroke list of count slots from x; returns its x advance. When
// animating, progress counts slots: 3.5 draws three slots whole and the
// fourth at half width.
float DrawLetter(float x, const uint8_t* strokes, uint8_t count, uint32_t color, float slant,
                 bool animate, float progress);
