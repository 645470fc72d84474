// ruvo-assets: the engine's asset loaders, one entry point per kind of
// asset, and the asset counter that adds up an estimate of their bytes.
//
// Each ruvo_Load* wraps the owning module's loader and hands back what it
// returns (owned by the caller, never freed while the program runs); a
// successful load adds to the program's one AssetManager:
//   PNG file   width x height x bytesPerPixel
//   image      width x height x 4 (ruvo_LoadImagePNG is not counted)
//   font       characterCount x 8, plus its image
//   sound      its bytes of sample data
//   music      Ogg: 1024 whatever its length; WAV: its sound's bytes
// A failed load adds nothing. Image_LoadFile never fails outright: for a
// file it cannot read it returns the checkerboard, marked `fallback` (its
// format 3 does not tell it apart: the debug font's image has format 3 too),
// and that fallback is not counted.
//
// The font and sprite loaders pass their image to the font constructors
// even when the image could not be made; the constructors report that.
// Nothing in the engine reads the counter; ruvo_GetAssetManager hands it out.
#pragma once

#include "ruvo/pc-music.h"
#include "ruvo/pc-sound.h"
#include "ruvo/ruvo-fbx.h"
#include "ruvo/ruvo-font.h"
#include "ruvo/ruvo-image.h"
#include "ruvo/ruvo-png.h"
#include "ruvo/ruvo-sprite.h"

#include <cstdint>

struct AssetManager {
    int64_t loadedBytes;
};

// The program's counter (zero at start).
AssetManager* ruvo_GetAssetManager();

void AssetManager_Init(AssetManager* manager);
void AssetManager_LoadPNG(AssetManager* manager, const PNGFile* png);
void AssetManager_LoadImage(AssetManager* manager, const Image* image);
void AssetManager_LoadFont(AssetManager* manager, const Font* font);
void AssetManager_LoadSound(AssetManager* manager, const Sound* sound);
void AssetManager_LoadMusic(AssetManager* manager, const Music* music);

PNGFile* ruvo_LoadPNG(const char* path);
Image* ruvo_LoadImage(const char* path, int filter);
Image* ruvo_LoadImagePNG(PNGFile* png, int filter);
// Nearest filtering; Font_Load.
Font* ruvo_LoadFont(const char* path, int16_t characterWidth, int16_t characterHeight,
                    char firstCharacter);
// Linear filtering; Font_LoadPadded.
Font* ruvo_LoadFontCustom(const char* path, int16_t characterWidth, int16_t characterHeight,
                          char firstCharacter, int16_t charactersPerRow);
// Linear filtering; Font_LoadSelective.
Font* ruvo_LoadFontCustom(const char* path, int16_t characterWidth, int16_t characterHeight,
                          int16_t charactersPerRow, const char* characters);
// Nearest filtering; a sheet with first frame 0. Null, with an error line,
// when the frames do not fit the image (a missing file gives the 8 x 8
// checkerboard) or no sheet could be made.
Sprite* ruvo_LoadSprite(const char* path, int16_t spriteWidth, int16_t spriteHeight);
Sound* ruvo_LoadSound(const char* path);
Music* ruvo_LoadOgg(const char* path);
Music* ruvo_LoadWav(const char* path);
// FBX_Load; the model is not counted.
Scene* ruvo_LoadFBX(const char* path);
