/*
 * Follows one child process from the outside, through its windows on the X server and a pidfd that
 * tells when it ends. The constructor subscribes to window creation on the root window, Arm picks
 * the process, and WaitForExit then runs the loop that feeds HandleEvents. There, drawn rectangles
 * add up to one region per window; once they cover the window, its owner and pixels decide whether
 * this is the first picture. WaitForExit needs an open display, so Problem() has to be empty
 * before it is called.
 */
#include "first_picture_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <unordered_map>

namespace LauncherBench {

namespace {

// Windows of other clients come and go, and an input-only window takes no damage: neither is an error here.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

// User and system time together: 1 s of user time and 250000 µs of system time give 1000 + 250 =
// 1250 ms.
double CpuMsOf(const rusage& usage) {
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
           (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

struct FirstPictureWatch::State {
    Display* display = nullptr;
    // The server assigns extension event numbers at run time, so damage events are recognised by
    // this base plus XDamageNotify.
    int damageEvent = 0;
    // What has been drawn into each window created since Arm.
    std::unordered_map<Window, Region> drawn;
};

FirstPictureWatch::FirstPictureWatch() : mState(new State) {
    mState->display = XOpenDisplay(nullptr);
    if (mState->display == nullptr) {
        mProblem = "the X display cannot be opened";
        return;
    }
    // Xlib's default handler ends the process on a protocol error; this replacement holds for the
    // whole process.
    XSetErrorHandler(IgnoreXError);
    int damageError = 0;
    int major = 1;
    int minor = 1;
    if (!XDamageQueryExtension(mState->display, &mState->damageEvent, &damageError) ||
        XDamageQueryVersion(mState->display, &major, &minor) == 0) {
        mProblem = "the X server has no DAMAGE extension";
        return;
    }
    XSelectInput(mState->display, DefaultRootWindow(mState->display), SubstructureNotifyMask);
    // The round trip makes sure the server has the subscription before a child can create its
    // first window.
    XSync(mState->display, False);
}

FirstPictureWatch::~FirstPictureWatch() {
    Arm(0);
    if (mState->display != nullptr) {
        XCloseDisplay(mState->display);
    }
    delete mState;
}

void FirstPictureWatch::Arm(pid_t pid) {
    for (auto& [window, region] : mState->drawn) {
        XDestroyRegion(region);
    }
    mState->drawn.clear();
    // Arm reads no events, so windows the child created between its start and this call are still
    // queued for HandleEvents.
    mPid = pid;
    mFirstPicture.reset();
}

bool FirstPictureWatch::WindowOfChild(unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom pidAtom = XInternAtom(mState->display, "_NET_WM_PID", False);
    const bool read = XGetWindowProperty(mState->display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                         &count, &after, &data) == Success;
    bool ours = false;
    if (read && data != nullptr && format == 32 && count == 1) {
        // Xlib hands out format 32 properties as C longs, even where a long has 64 bits.
        ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == mPid;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return ours;
}

bool FirstPictureWatch::ShowsSomething(unsigned long window, int width, int height) {
    XImage* image = XGetImage(mState->display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool something = false;
    for (int y = 0; y < height && !something; y++) {
        for (int x = 0; x < width && !something; x++) {
            // The mask drops the top byte, so an opaque black pixel such as 0xFF000000 still
            // counts as black.
            something = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        }
    }
    XDestroyImage(image);
    return something;
}

void FirstPictureWatch::HandleEvents() {
    const TimePoint now = std::chrono::steady_clock::now();
    while (XPending(mState->display) > 0) {
        XEvent event{};
        XNextEvent(mState->display, &event);
        if (event.type == CreateNotify) {
            const Window window = event.xcreatewindow.window;
            // Raw rectangles report each drawing operation without the damage having to be
            // subtracted in between.
            XDamageCreate(mState->display, window, XDamageReportRawRectangles);
            if (mState->drawn.find(window) == mState->drawn.end()) {
                mState->drawn[window] = XCreateRegion();
            }
            continue;
        }
        if (event.type != mState->damageEvent + XDamageNotify) {
            continue;
        }
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        const auto found = mState->drawn.find(damage.drawable);
        if (found == mState->drawn.end() || mFirstPicture) {
            continue;
        }
        XRectangle area = damage.area;
        XUnionRectWithRegion(&area, found->second, found->second);
        // Two halves of 480x556 add up to a full 960x556 window. The owner is asked for this late
        // because a client sets its pid property after creating the window.
        if (XRectInRegion(found->second, 0, 0, damage.geometry.width, damage.geometry.height) != RectangleIn ||
            !WindowOfChild(damage.drawable)) {
            continue;
        }
        // The server's fill of a window it maps or resizes covers it too, as does a black frame presented before the
        // first drawing: what counts is a picture with something in it.
        if (ShowsSomething(damage.drawable, damage.geometry.width, damage.geometry.height)) {
            mFirstPicture = now;
        } else {
            // Coverage starts again from nothing, so the next look at the pixels waits for another
            // full redraw.
            XDestroyRegion(found->second);
            found->second = XCreateRegion();
        }
    }
}

bool FirstPictureWatch::WaitForExit(pid_t pid, std::chrono::milliseconds limit, double& cpuMs) {
    // Called directly: this glibc's header declares pidfd_open without C linkage.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (pidFd >= 0 && !ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd fds[2] = {{ConnectionNumber(mState->display), POLLIN, 0}, {pidFd, POLLIN, 0}};
        // Events that Xlib has already read would not wake the poll.
        const int ready = XPending(mState->display) > 0 ? 1 : poll(fds, 2, static_cast<int>(left.count()));
        if (ready > 0) {
            HandleEvents();
            ended = (fds[1].revents & POLLIN) != 0;
        }
    }
    if (pidFd >= 0) {
        close(pidFd);
    }
    if (!ended) {
        // The child has not been reaped yet, so its pid cannot have passed to another process.
        kill(pid, SIGKILL);
    }
    // The last pictures' events reach the watch before the run counts as over.
    XSync(mState->display, False);
    HandleEvents();
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return false;
    }
    cpuMs = CpuMsOf(usage);
    // A child that exits with 0 between the deadline and the kill still counts as late, because
    // `ended` stayed false.
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace LauncherBench
