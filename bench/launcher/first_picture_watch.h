#pragma once

// Watches the X server for the first picture a child process shows: the moment the drawing into a window of that
// process has covered the whole window with something other than black (the server's own fill of a window it maps
// or resizes is black). What the user would see first, timed without asking the program anything.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace LauncherBench {

// A child's processor time in milliseconds, all its threads, from what wait4 reported.
double CpuMsOf(const rusage& usage);

class FirstPictureWatch {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Opens the display of DISPLAY; Problem() says why the watch cannot work.
    FirstPictureWatch();
    ~FirstPictureWatch();
    FirstPictureWatch(const FirstPictureWatch&) = delete;
    FirstPictureWatch& operator=(const FirstPictureWatch&) = delete;

    const std::string& Problem() const { return mProblem; }

    // Forgets the windows and the picture of the last run: the next window that `pid` creates is watched.
    void Arm(pid_t pid);
    // Waits for `pid` to end, handling the X server's events on the way; false when it did not end in time (it is
    // then killed) or did not end with status 0. `cpuMs` gets its processor time, all threads.
    bool WaitForExit(pid_t pid, std::chrono::milliseconds limit, double& cpuMs);
    // When the first picture was seen, if it was.
    std::optional<TimePoint> FirstPicture() const { return mFirstPicture; }

private:
    void HandleEvents();
    bool WindowOfChild(unsigned long window);
    bool ShowsSomething(unsigned long window, int width, int height);

    struct State;
    State* mState = nullptr;
    std::string mProblem;
    pid_t mPid = 0;
    std::optional<TimePoint> mFirstPicture;
};

} // namespace LauncherBench
