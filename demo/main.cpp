// main: hands the show to the engine. Without arguments the command line is
// not read and the show plays full screen from the start; with arguments it
// is read by options.h (a window, a start time, the workbench).
//
// The three callbacks are the window's side of the show's host (host.h),
// which starts, steps and draws the show for every way it runs.
#include "host.h"
#include "options.h"
#include "commands.h"
#include "score_reload.h"
#include "workbench.h"

#include "rocket/ruvo-rocket.h"
#include "ruvo/pc-platform.h"
#include "ruvo/ruvo-system.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static ShowOptions options_;
// The workbench (--edit), plugged in here and nowhere else in the show.
static Workbench workbench_;
// Where "2" writes the tracks on the workbench: tracks/ in the working
// directory the program was started in.
static std::string tracksDir_ = "tracks";

static void init() {
    Host_Start();
    if (options_.from) Rocket_SetRow(options_.fromRow);
    if (options_.edit)
        Workbench_StartLive(
            &workbench_, options_.scoreDir.empty() ? ScoreReload_DefaultDir() : options_.scoreDir,
            tracksDir_);
}

static void update() {
    // Test for exit first, so the show does not advance in the exiting tick.
    // On the workbench the show does not end by itself: it holds at its end,
    // and Escape is the workbench's (it cancels typing there).
    const bool quit =
        options_.edit
            ? workbench_.quit
            : WiiController_ButtonPress(ruvo_GetController(0), ButtonHome) || Host_Ended();
    if (quit) ruvo_DoProgramExit();
    if (options_.edit) Workbench_Update(&workbench_);
    Host_Update();
}

static void render() {
    if (options_.edit) Workbench_BeforeDraw(&workbench_);
    Host_Draw();
    if (options_.edit) Workbench_Draw(&workbench_);
}

// The score folder and the tracks' folder as absolute paths: finding the
// assets may change the working directory.
static std::string _Main_Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

int main(int argc, char** argv) {
    if (argc > 1) {
        std::string error;
        switch (Options_Parse(argc, argv, &options_, &error)) {
            case OptionsHelp:
                printf("%s\n%s", kOptionsUsage, Workbench_KeysHelp().c_str());
                return 0;
            case OptionsRefused:
                fprintf(stderr, "halcyra: %s\n%s", error.c_str(), kOptionsUsage);
                return 2;
            case OptionsRun: break;
        }
        if (!options_.scoreDir.empty()) options_.scoreDir = _Main_Absolute(options_.scoreDir);
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) tracksDir_ = std::string(cwd) + "/tracks";
    }
    Host_FindAssets();
    // Installed, the build machine's score folder is not there to edit, nor
    // is the installed score to be changed: the workbench works on a copy.
    const std::string installed = Host_InstalledDataFolder();
    if (options_.edit && options_.scoreDir.empty() && !installed.empty()) {
        fprintf(stderr,
                "halcyra: --edit works on a copy of the score, not on the installed one:\n"
                "  cp -r %s/score ~/halcyra-score\n"
                "  %s --edit --score ~/halcyra-score\n",
                installed.c_str(), argv[0]);
        return 2;
    }
    const bool windowed = options_.window || (options_.edit && !options_.fullscreen);
    if (windowed) Platform_SetOpeningWindowSize(options_.width, options_.height);
    ruvo_InitSystem("Windows", 2, init, update, render, windowed ? 0u : FlagFullScreen);
    return 0;
}
