#include "lumo_box/MessageBoxHere.h"

#include "lumo_box/DisplayEnv.h"
#include "lumo_box/MessageBoxWrap.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Xlib's hook that turns an error read off the wire into an event, per connection; declared in Xlibint.h, which
// defines min and max as macros.
extern "C" Bool (*XESetWireToError(Display* display, int errorNumber,
                                   Bool (*proc)(Display*, XErrorEvent*, xError*)))(Display*, XErrorEvent*, xError*);

namespace Lumo::MessageBox {

namespace {

// Without an X server to ask: a display as small as any in use.
constexpr int kFallbackDisplayWidth = 1024;
// The font SDL's X11 box draws with, and the one it falls back to.
constexpr const char* kBoxFontSet = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
constexpr const char* kBoxFontLatin1 = "-*-*-medium-r-normal--0-120-*-*-p-0-iso8859-1";
// How often the focus keeper looks for the box's window while it comes up.
constexpr auto kFocusPoll = std::chrono::milliseconds(10);

// The box's font on the X server the box opens on; the display's width.
class XBoxFont {
public:
    XBoxFont() {
        if (!DisplayEnv::sDisplay.IsSet()) {
            return;
        }
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr) {
            return;
        }
        mDisplayWidth = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        char** missing = nullptr;
        int missingCount = 0;
        mFontSet = XCreateFontSet(mDisplay, kBoxFontSet, &missing, &missingCount, nullptr);
        if (missing != nullptr) {
            XFreeStringList(missing);
        }
        if (mFontSet == nullptr) {
            mFont = XLoadQueryFont(mDisplay, kBoxFontLatin1);
        }
    }
    ~XBoxFont() {
        if (mFontSet != nullptr) {
            XFreeFontSet(mDisplay, mFontSet);
        }
        if (mFont != nullptr) {
            XFreeFont(mDisplay, mFont);
        }
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
    }
    XBoxFont(const XBoxFont&) = delete;
    XBoxFont& operator=(const XBoxFont&) = delete;

    int DisplayWidthOr(int fallback) const { return mDisplayWidth > 0 ? mDisplayWidth : fallback; }

    int Width(std::string_view line) const {
        const int length = static_cast<int>(std::min<size_t>(line.size(), 1 << 20));
        if (mFontSet != nullptr) {
            XRectangle ink{};
            XRectangle logical{};
            Xutf8TextExtents(mFontSet, line.data(), length, &ink, &logical);
            return std::max<int>(logical.width, ink.x + ink.width);
        }
        if (mFont != nullptr) {
            return XTextWidth(mFont, line.data(), length);
        }
        return static_cast<int>(line.size()) * kEstimatedGlyphWidth;
    }

private:
    Display* mDisplay = nullptr;
    XFontSet mFontSet = nullptr;
    XFontStruct* mFont = nullptr;
    int mDisplayWidth = 0;
};

std::string WrappedForDisplay(const std::string& text) {
    const XBoxFont font;
    const int maxWidth = MaxTextWidth(font.DisplayWidthOr(kFallbackDisplayWidth));
    return Wrap(text, maxWidth, [&](std::string_view line) { return font.Width(line); });
}

// Windows of other programs may go at any moment, even while the server is grabbed (a client whose connection fails
// is closed then): a request about one that has gone fails. On the focus keeper's own connection every error is
// dropped, so that it neither ends the process (Xlib's default handler exits with status 1) nor reaches the process's
// own handler; a request that failed reads as a window that is not there.
Bool DropError(Display*, XErrorEvent*, xError*) {
    return False;
}

void DropErrors(Display* display) {
    // Every code an error can carry: the core ones and those of extensions.
    for (int code = 1; code < 256; ++code) {
        XESetWireToError(display, code, &DropError);
    }
}

// The top-level windows of the screen, bottom first.
std::vector<Window> TopLevels(Display* display, Window root) {
    Window rootBack = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, root, &rootBack, &parent, &children, &count) != 0 && children != nullptr) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

bool IsShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool HasTitle(Display* display, Window window, const std::string& title) {
    XTextProperty name{};
    if (XGetWMName(display, window, &name) == 0 || name.value == nullptr) {
        return false;
    }
    const bool same = std::string_view(reinterpret_cast<const char*>(name.value), name.nitems) == title;
    XFree(name.value);
    return same;
}

// A window manager gives a new window the focus itself (and may refuse it to one that takes it).
bool HasWindowManager(Display* display, Window root) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                          &data) == Success &&
                       data != nullptr && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// Without a window manager nothing moves the keyboard focus to a new window: the window that has it (the launcher's)
// keeps Enter and Escape. While a box is shown, a thread of its own finds the box's window by its title among the
// windows that appeared since the box began (several boxes, and the game's window, share a title), gives it the focus
// once it is up and, when the box has gone, gives the focus back to the window that had it. Its connection is opened
// and closed on the calling thread: SDL forks the process to draw the box, and a fork while another thread holds
// Xlib's global lock (taken to open a connection) would leave the child unable to open its own.
class BoxFocus {
public:
    explicit BoxFocus(std::string title) : mTitle(std::move(title)) {
        if (!DisplayEnv::sDisplay.IsSet()) {
            return;
        }
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr) {
            return;
        }
        DropErrors(mDisplay);
        const Window root = DefaultRootWindow(mDisplay);
        if (HasWindowManager(mDisplay, root)) {
            return;
        }
        // Before the box can be up: none of these is the box.
        mOlder = TopLevels(mDisplay, root);
        std::sort(mOlder.begin(), mOlder.end());
        try {
            mThread = std::thread([this] { Keep(); });
        } catch (const std::system_error&) {
            // The box still comes up, without the focus.
        }
    }
    ~BoxFocus() {
        if (mThread.joinable()) {
            {
                std::lock_guard guard(mLock);
                mBoxGone = true;
            }
            mWake.notify_all();
            mThread.join();
        }
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
    }
    BoxFocus(const BoxFocus&) = delete;
    BoxFocus& operator=(const BoxFocus&) = delete;

private:
    // True once the box has gone; waits at most `limit`.
    bool WaitForBoxGone(std::chrono::milliseconds limit) {
        std::unique_lock guard(mLock);
        return mWake.wait_for(guard, limit, [this] { return mBoxGone; });
    }
    void WaitForBoxGone() {
        std::unique_lock guard(mLock);
        mWake.wait(guard, [this] { return mBoxGone; });
    }

    void Keep() {
        const Window root = DefaultRootWindow(mDisplay);
        Window before = None;
        if (TakeFocus(mDisplay, root, before)) {
            WaitForBoxGone();
            GiveBack(mDisplay, root, before);
        }
    }

    bool IsOlder(Window window) const { return std::binary_search(mOlder.begin(), mOlder.end(), window); }

    // Waits for the box's window to be shown and gives it the focus, noting in `before` the window that had it; false
    // when the box went first. With the server grabbed, so that no window goes between the looks at it and the focus.
    bool TakeFocus(Display* display, Window root, Window& before) {
        while (!WaitForBoxGone(kFocusPoll)) {
            XGrabServer(display);
            // The topmost first: the box is the newest window.
            const std::vector<Window> windows = TopLevels(display, root);
            const auto box = std::find_if(windows.rbegin(), windows.rend(), [&](Window window) {
                return !IsOlder(window) && HasTitle(display, window, mTitle) && IsShown(display, window);
            });
            if (box != windows.rend()) {
                int revert = 0;
                XGetInputFocus(display, &before, &revert);
                XSetInputFocus(display, *box, RevertToParent, CurrentTime);
            }
            XUngrabServer(display);
            XSync(display, False);
            if (box != windows.rend()) {
                return true;
            }
        }
        return false;
    }

    // The focus back to `before` when it is still up and nothing else took the focus meanwhile.
    static void GiveBack(Display* display, Window root, Window before) {
        if (before == None || before == PointerRoot) {
            return;
        }
        XGrabServer(display);
        Window now = None;
        int revert = 0;
        XGetInputFocus(display, &now, &revert);
        const std::vector<Window> windows = TopLevels(display, root);
        if ((now == root || now == None || now == PointerRoot) &&
            std::find(windows.begin(), windows.end(), before) != windows.end() && IsShown(display, before)) {
            XSetInputFocus(display, before, RevertToParent, CurrentTime);
        }
        XUngrabServer(display);
        XSync(display, False);
    }

    std::string mTitle;
    // Used by the thread only while it runs.
    Display* mDisplay = nullptr;
    // The top-level windows there were before the box, sorted.
    std::vector<Window> mOlder;
    std::mutex mLock;
    std::condition_variable mWake;
    bool mBoxGone = false; // guarded by mLock
    std::thread mThread;
};

// SDL's X11 box is drawn by a fork of the process that shows it. While a box is shown here, that child ends with
// this process, whatever ends it (SIGKILL included), instead of staying on screen with nobody to wait for it.
// Written before the fork, read in the child: atomics, kept out of the records.
std::atomic<bool> sShowingHere{false};
std::atomic<pid_t> sShowingProcess{0};

// The copy draws the box and nothing else: a signal to it does what the signal does by default, never what this
// process's handlers do (a quit request's or a crash's lines in the program's log and run journal).
void DefaultSignalHandling() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current {};
        if (sig != SIGKILL && sig != SIGSTOP && ::sigaction(sig, nullptr, &current) == 0 &&
            current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) {
            ::sigaction(sig, &byDefault, nullptr);
        }
    }
}

void TieForkedBoxToShower() {
    if (!sShowingHere.load()) {
        return;
    }
    DefaultSignalHandling();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The shower may have gone between the fork and the line above.
    if (::getppid() != sShowingProcess.load()) {
        ::_exit(1);
    }
}

// Marks a box shown by this process from construction to destruction, with its focus kept.
class ShownHere {
public:
    explicit ShownHere(const std::string& title) : mFocus(title) {
        static std::once_flag sRegistered;
        std::call_once(sRegistered, [] { ::pthread_atfork(nullptr, nullptr, &TieForkedBoxToShower); });
        sShowingProcess.store(::getpid());
        sShowingHere.store(true);
    }
    ~ShownHere() { sShowingHere.store(false); }
    ShownHere(const ShownHere&) = delete;
    ShownHere& operator=(const ShownHere&) = delete;

private:
    BoxFocus mFocus;
};

} // namespace

bool ShowErrorHere(const std::string& title, const std::string& text) {
    const std::string wrapped = WrappedForDisplay(text);
    const ShownHere shown(title);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), wrapped.c_str(), nullptr) == 0;
}

bool ShowInformationHere(const std::string& title, const std::string& text) {
    const std::string wrapped = WrappedForDisplay(text);
    const ShownHere shown(title);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), wrapped.c_str(), nullptr) == 0;
}

std::optional<int> ShowWarningChoiceHere(const std::string& title, const std::string& text,
                                         const std::string& escapeButton, const std::string& returnButton) {
    const std::string wrapped = WrappedForDisplay(text);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, escapeButton.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, returnButton.c_str()},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_WARNING, nullptr, title.c_str(), wrapped.c_str(), 2, buttons, nullptr};
    int chosen = -1;
    const ShownHere shown(title);
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        return std::nullopt;
    }
    return chosen == 0 || chosen == 1 ? chosen : -1;
}

} // namespace Lumo::MessageBox
