// capture_bench: halcyra-capture's speed, video to ffmpeg included.
//
//   build/bench/capture_bench [SECONDS] [--full]
//
// Captures SECONDS of the show (default 5, up to 90; from 20 s on: the city, the
// busiest scene) to an H.264 video at 60 frames a second, at 640 x 480,
// 1280 x 720 and 1920 x 1080, with 1 and with 2 workers, and prints for each
// the frames per second, the capture-time to show-time ratio and the ratio to
// the machine's floor (CPU time to render and encode the frames, divided by
// the cores) as the tool measures them. With --full, the whole show at
// 1280 x 720 and at 1920 x 1080 follows, with as many workers as cores.
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the capture and returns its closing line of figures, or "" on failure.
static std::string _Bench_Capture(const std::vector<std::string>& arguments) {
    int fd[2];
    if (pipe(fd) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], STDERR_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        close(fd[0]);
        close(fd[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fd[1]);
    std::string err;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd[0], buffer, sizeof buffer)) > 0) err.append(buffer, (size_t)n);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "capture failed: %s\n", err.c_str());
        return "";
    }
    const size_t at = err.rfind("frames at");
    if (at == std::string::npos) return "";
    const size_t start = err.rfind('\n', at);
    return err.substr(start == std::string::npos ? 0 : start + 1);
}

// The show from 20 s on lasts about 92 s more.
static const double kMostSeconds = 90.0;

int main(int argc, char** argv) {
    double seconds = 5;
    bool full = false;
    for (int i = 1; i < argc; i++) {
        char* end = nullptr;
        if (strcmp(argv[i], "--full") == 0) {
            full = true;
        } else if (seconds = strtod(argv[i], &end);
                   end == argv[i] || *end || !(seconds > 0 && seconds <= kMostSeconds)) {
            fprintf(stderr, "capture_bench: SECONDS above 0, up to %.0f (the show), not \"%s\"\n",
                    kMostSeconds, argv[i]);
            return 2;
        }
    }
    // The tool sits in the build directory, one up from this program.
    std::string self = argv[0];
    const size_t slash = self.rfind('/');
    const std::string tool =
        (slash == std::string::npos ? std::string("..") : self.substr(0, slash) + "/..") +
        "/halcyra-capture";
    const std::string video = "/tmp/capture_bench_" + std::to_string((long)getpid()) + ".mp4";
    char from[32], to[32];
    snprintf(from, sizeof from, "%g", 20.0);
    snprintf(to, sizeof to, "%g", 20.0 + seconds);
    printf("%g s of the show at 60 fps to H.264 (capture/show < 1: faster than it plays)\n",
           seconds);
    for (const char* size : {"640x480", "1280x720", "1920x1080"})
        for (const char* workers : {"1", "2"}) {
            const std::string line = _Bench_Capture({tool, "--video", video, "--from", from, "--to",
                                                     to, "--size", size, "--workers", workers});
            printf("%s", line.empty() ? "failed\n" : line.c_str());
            fflush(stdout);
        }
    if (full) {
        printf("the whole show:\n");
        for (const char* size : {"1280x720", "1920x1080"}) {
            const std::string line = _Bench_Capture({tool, "--video", video, "--size", size});
            printf("%s", line.empty() ? "failed\n" : line.c_str());
            fflush(stdout);
        }
    }
    unlink(video.c_str());
    return 0;
}
