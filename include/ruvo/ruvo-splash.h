// ruvo-splash: the engine's start-up screen, drawn by the platform's splash
// phase once per redisplay.
#pragma once

// Draws one frame of the splash and returns its progress; the splash is over
// once the progress passes 1.0.
float DrawSplashScreen(float deltaSeconds, bool showHoldAMessage, float holdSeconds);
