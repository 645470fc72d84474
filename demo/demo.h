// demo: the show's director. One global Demo, `demo`, loads the assets,
// starts the sync on the music and lets the keyframe tracks pick the scene
// and the caption of every frame.
#pragma once

#include <cstdint>

class Demo {
  public:
    void Init();
    void Update();
    void Draw();
    bool WantQuit() const;
};

extern Demo demo;
