// capture: what the parts of halcyra-capture share. The options
// (capture_options.cpp), the files and pipes (capture_files.cpp), the worker
// that draws (capture_worker.cpp); halcyra-capture.cpp plans the frames and
// runs the workers, the encoder and the sheet.
//
// Times are seconds of show time on the show's frame clock (host.h): frame k
// at F frames a second is the show at k / F s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a run does, settled once from the command line (Capture_ParseOptions).
enum CaptureMode {
    ModeNone,       // none given: refused
    ModeAt,         // --at: the times given, as PNG files in --out
    ModeAll,        // --all: every frame of the clock, as PNG files in --out
    ModeVideo,      // --video: the frames rendered and encoded with the music
    ModeJoin,       // --video with --join: the parts' pictures copied, the music added
    ModeSheet,      // --sheet: one PNG file of labelled tiles
    ModeFrameCount, // --frame-count: the show's number of frames, printed
    ModeLimits,     // --limits: the bounds of the options below, printed
};

// The bounds of the values the options take, which --limits prints for
// scripts/render-farm.sh. A frame number's bound is an hour of frames at the
// highest rate; a show without an end is cut there.
const double kCaptureLeastFps = 1, kCaptureMostFps = 240;
const int kCaptureLeastSide = 16, kCaptureMostSide = 8192;
const long kCaptureMostFrames = 3600L * (long)kCaptureMostFps;
const int kCaptureMostColumns = 64, kCaptureMostWorkers = 64;

struct CaptureOptions {
    CaptureMode mode = ModeNone;
    std::vector<double> at;
    std::string out;
    double fps = 60.0;
    int width = 0, height = 0;
    double from = 0.0, to = -1.0;
    int columns = 4;
    double every = 7.0;
    int workers = 0;
    // Frames k of the clock, both ends included, instead of --from and --to;
    // -1 when not given.
    long firstFrame = -1, lastFrame = -1;
    // The video's music and its pictures' encoding; the join's parts, an
    // ffmpeg concat list.
    bool sound = true, lossless = false;
    std::string join;
};

// One frame to capture: its time and where it goes.
struct CaptureFrame {
    double seconds;
    std::string path; // PNG modes only
};

// What a worker tells the parent after its last frame.
struct CaptureWorkerReport {
    double renderCpu; // updating, drawing and reading back
    double encodeCpu; // PNG files written by the worker
    int32_t failed;   // index of a frame that could not be written, or -1
};

// Ends the process with status 2 after one line on standard error:
// "halcyra-capture: " and the formatted message.
[[noreturn]] void Capture_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The command line, checked, with every default filled in; a usage error ends
// the process through Capture_Fail, --help with the usage text and status 0.
CaptureOptions Capture_ParseOptions(int argc, char** argv);
// The bounds above on standard output, one option a line: its name, its
// least and its most value ("--fps 1 240").
void Capture_PrintLimits();

// ---- files and pipes (capture_files.cpp)

bool Capture_IsDir(const std::string& path);
std::string Capture_Absolute(const std::string& path);
std::string Capture_DirOf(const std::string& path);
// Moves into the directory that holds the show's assets/ as the show itself
// finds it (Host_FindAssets): the working directory, else the program's own
// folder or one of the two above it, else the installed data folder; fails
// naming every place looked in when none holds one.
void Capture_FindAssets();
// Fails unless a file can be made in the directory.
void Capture_CheckWritable(const std::string& dir);
// The program's path on PATH, or "" when there is none.
std::string Capture_FindProgram(const char* name);

// Files are written under a temporary name beside the final one and renamed
// when complete. The pending path is the one being written, removed by an
// interrupted process (Capture_RemovePending is safe in a signal handler).
std::string Capture_TempName(const std::string& path);
void Capture_SetPending(const std::string& path);
void Capture_RemovePending();
// RGB rows, top row first, as the PNG file at path, through a temporary file.
bool Capture_WritePicture(const std::string& path, const uint8_t* rgb, int width, int height);

bool Capture_ReadAll(int fd, void* data, size_t size);
bool Capture_WriteAll(int fd, const void* data, size_t size);

double Capture_CpuSeconds();

// ---- the worker (capture_worker.cpp)

// Bytes of one frame down a worker's pipe: planar 4:2:0 for the video, RGB
// for the sheet.
size_t Capture_FrameBytes(const CaptureOptions& o);

// Starts the show offscreen and draws this worker's frames (every
// o.workers-th of the list from first on), writing each as its PNG file (one
// byte down out for each: 1 written, 0 not) or sending its pixels down out;
// then its report. Ends the process.
[[noreturn]] void Capture_RunWorker(const CaptureOptions& o,
                                    const std::vector<CaptureFrame>& frames, size_t first, int out);
