// demo: the director's frame.
#include "demo.h"

Demo demo;

void Demo::Init() {}
void Demo::Update() {}
void Demo::Draw() {}
bool Demo::WantQuit() const {
    return false;
}
