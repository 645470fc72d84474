// ruvo-assets: loaders of the engine facade and the asset byte counter.
#include "ruvo/ruvo-assets.h"
#include "ruvo/ruvo-log.h"

// The one counter that every ruvo_Load* function in this file adds to. It starts at zero, and
// AssetManager_Init sets it back to zero.
static AssetManager assetManager = {0};

AssetManager* ruvo_GetAssetManager() {
    return &assetManager;
}

// Resets only the byte count: no asset counted before is freed or touched.
void AssetManager_Init(AssetManager* manager) {
    manager->loadedBytes = 0;
}

// Counts width × height × bytesPerPixel, multiplied in 64 bits so large images do not overflow an
// int; a 1024 × 1024 image at 4 bytes a pixel adds 4194304.
void AssetManager_LoadPNG(AssetManager* manager, const PNGFile* png) {
    manager->loadedBytes += (int64_t)png->width * png->height * png->bytesPerPixel;
}

// Four bytes a pixel in every case, whatever format the file had.
void AssetManager_LoadImage(AssetManager* manager, const Image* image) {
    manager->loadedBytes += (int64_t)image->width * image->height * 4;
}

// Eight bytes a character, not the pixels of its image; the image the font is cut from is counted
// on its own by _Assets_LoadImage.
void AssetManager_LoadFont(AssetManager* manager, const Font* font) {
    manager->loadedBytes += (int64_t)font->characterCount * 8;
}

void AssetManager_LoadSound(AssetManager* manager, const Sound* sound) {
    manager->loadedBytes += sound->size;
}

// An Ogg counts a flat 1024 bytes, and a WAV counts its sound's size only when it has a sound; any
// other type adds nothing.
void AssetManager_LoadMusic(AssetManager* manager, const Music* music) {
    if (music->type == MusicOgg)
        manager->loadedBytes += 1024;
    else if (music->type == MusicWav && music->sound)
        manager->loadedBytes += music->sound->size;
}

// A null result from PNG_ReadFile is handed back as it is and counts nothing.
PNGFile* ruvo_LoadPNG(const char* path) {
    PNGFile* png = PNG_ReadFile(path);
    if (png) AssetManager_LoadPNG(&assetManager, png);
    return png;
}

// Image_LoadFile with the counting rule: its checkerboard fallback stands for
// a load that failed and counts nothing.
static Image* _Assets_LoadImage(const char* path, int filter) {
    Image* image = Image_LoadFile(path, filter);
    if (image && !image->fallback) AssetManager_LoadImage(&assetManager, image);
    return image;
}

Image* ruvo_LoadImage(const char* path, int filter) {
    return _Assets_LoadImage(path, filter);
}

// Counts nothing here, unlike ruvo_LoadImage.
Image* ruvo_LoadImagePNG(PNGFile* png, int filter) {
    return Image_LoadPNG(png, filter);
}

static Font* _Assets_CountFont(Font* font) {
    if (font) AssetManager_LoadFont(&assetManager, font);
    return font;
}

// The image is passed to Font_Load as loaded, null or checkerboard included; it is loaded with
// filter 0, where the custom variants use 1.
Font* ruvo_LoadFont(const char* path, int16_t characterWidth, int16_t characterHeight,
                    char firstCharacter) {
    Image* image = _Assets_LoadImage(path, 0);
    return _Assets_CountFont(Font_Load(image, characterWidth, characterHeight, firstCharacter));
}

Font* ruvo_LoadFontCustom(const char* path, int16_t characterWidth, int16_t characterHeight,
                          char firstCharacter, int16_t charactersPerRow) {
    Image* image = _Assets_LoadImage(path, 1);
    return _Assets_CountFont(
        Font_LoadPadded(image, characterWidth, characterHeight, firstCharacter, charactersPerRow));
}

Font* ruvo_LoadFontCustom(const char* path, int16_t characterWidth, int16_t characterHeight,
                          int16_t charactersPerRow, const char* characters) {
    Image* image = _Assets_LoadImage(path, 1);
    return _Assets_CountFont(
        Font_LoadSelective(image, characterWidth, characterHeight, charactersPerRow, characters));
}

Sprite* ruvo_LoadSprite(const char* path, int16_t spriteWidth, int16_t spriteHeight) {
    Image* image = _Assets_LoadImage(path, 0);
    // Checked here rather than left to the font's assertions: a sheet file that
    // is missing (the 8 x 8 checkerboard) or too small is bad input, not a bug.
    if (!image || spriteWidth <= 0 || spriteHeight <= 0 || spriteWidth > image->width ||
        spriteHeight > image->height) {
        // Reports a null image as a sheet of 0 x 0.
        Log_ErrorF("Sprite %s refused: frames of %d x %d do not fit its sheet of %d x %d\n", path,
                   (int)spriteWidth, (int)spriteHeight, image ? (int)image->width : 0,
                   image ? (int)image->height : 0);
        return nullptr;
    }
    // The sheet becomes a font whose cells are the frames, starting at character 0, and
    // Sprite_Load wraps it; the font is counted only once the size check has passed.
    return Sprite_Load(_Assets_CountFont(Font_Load(image, spriteWidth, spriteHeight, 0)));
}

Sound* ruvo_LoadSound(const char* path) {
    Sound* sound = Sound_Load(path);
    if (sound) AssetManager_LoadSound(&assetManager, sound);
    return sound;
}

// A null result counts nothing.
static Music* _Assets_CountMusic(Music* music) {
    if (music) AssetManager_LoadMusic(&assetManager, music);
    return music;
}

Music* ruvo_LoadOgg(const char* path) {
    return _Assets_CountMusic(Music_LoadOgg(path));
}
Music* ruvo_LoadWav(const char* path) {
    return _Assets_CountMusic(Music_LoadWav(path));
}

// Scenes are not added to the byte count.
Scene* ruvo_LoadFBX(const char* path) {
    return FBX_Load(path);
}
