/* Preloaded into whole-program runs of the sanitizer build (see
 * tests/CMakeLists.txt): dlclose does nothing, so every shared library stays
 * mapped until the process ends and LeakSanitizer's report at exit can still
 * name the module an allocation came from (Mesa unloads its GL driver when the
 * display closes, before the leak check runs). */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
