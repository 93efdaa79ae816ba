#pragma once

// The X display a program under test runs on, seen from the test: finds the program's windows by title, reads them
// and their names back, moves the pointer and presses its button, and asks windows to close the way a window manager
// does. Display tests only (they link X11 and its test extension).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Fakes {

// Whether `window` carries the process id `pid` in its _NET_WM_PID property.
inline bool WindowOwnedBy(Display* display, Window window, pid_t pid) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        data == nullptr) {
        return false;
    }
    const bool owned = format == 32 && count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    return owned;
}

class XDisplay {
public:
    explicit XDisplay(const char* name = nullptr) : mDisplay(XOpenDisplay(name)) {
        // Windows of other programs come and go while the tree is walked: a vanished one is no error here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XDisplay() {
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool Open() const { return mDisplay != nullptr; }

    // A window of the process whose title starts with the prefix; 0 when none does.
    Window FindByTitlePrefix(const std::string& prefix, pid_t pid) {
        mPid = pid;
        return Find(DefaultRootWindow(mDisplay), prefix);
    }

    void RequestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(mDisplay, window, False, NoEventMask, &event);
        XFlush(mDisplay);
    }

    // A key pressed and released in the window, as the server delivers a key to the window that has the focus (a
    // window that does not have it would never see the key typed).
    void TypeKey(Window window, KeySym key) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = mDisplay;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(mDisplay);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(mDisplay, key);
        XSendEvent(mDisplay, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(mDisplay, window, True, KeyReleaseMask, &event);
        XFlush(mDisplay);
    }

    // The window that has the keyboard focus: where the server sends the keys typed (None or PointerRoot else).
    Window Focus() {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(mDisplay, &focus, &revert);
        return focus;
    }

    // Whether the window is one of the process's (its _NET_WM_PID).
    bool OwnedBy(Window window, pid_t pid) { return WindowOwnedBy(mDisplay, window, pid); }

    // Whether the window is still there.
    bool Exists(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(mDisplay, window, &attributes) != 0;
    }

    // The window's place on the screen and its size.
    bool Geometry(Window window, int& x, int& y, int& width, int& height) {
        XWindowAttributes attributes{};
        Window child = 0;
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0 ||
            XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child) == 0) {
            return false;
        }
        width = attributes.width;
        height = attributes.height;
        return true;
    }

    int ScreenWidth() const { return DisplayWidth(mDisplay, DefaultScreen(mDisplay)); }

    // The pointer moved by the server's input device, as a mouse moves it.
    void MovePointerByDevice(int x, int y) {
        XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, CurrentTime);
        XSync(mDisplay, False);
    }

    // The pointer in the screen's top right corner, beside the windows the tests open: left over a window by an
    // earlier test, it would light what lies under it or show its tip in a picture.
    void ParkPointer() { WarpPointer(ScreenWidth() - 1, 0); }

    // The pointer put at a place with no device behind it, as window managers and input tools warp it.
    void WarpPointer(int x, int y) {
        XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, x, y);
        XSync(mDisplay, False);
    }

    // The first button pressed and released where the pointer is, through the server's input device.
    void ClickByDevice() {
        XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
        XSync(mDisplay, False);
    }

    // The window's title in _NET_WM_NAME, UTF-8 by definition; empty when it is missing or of another type.
    std::string NetWmName(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const Atom name = XInternAtom(mDisplay, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
        if (XGetWindowProperty(mDisplay, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
                Success ||
            data == nullptr) {
            return {};
        }
        std::string text = type == utf8 && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
        XFree(data);
        return text;
    }

    // The window's WM_NAME as a desktop in a UTF-8 locale reads it, whichever encoding it was set in; empty when it
    // cannot be read so.
    std::string WmName(Window window) {
        XTextProperty property{};
        if (XGetWMName(mDisplay, window, &property) == 0 || property.value == nullptr) {
            return {};
        }
        const std::string locale = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, "C.UTF-8");
        char** list = nullptr;
        int count = 0;
        std::string text;
        if (XmbTextPropertyToTextList(mDisplay, &property, &list, &count) == Success && count > 0) {
            text = list[0];
        }
        std::setlocale(LC_CTYPE, locale.c_str());
        if (list != nullptr) {
            XFreeStringList(list);
        }
        XFree(property.value);
        return text;
    }

    void Raise(Window window) {
        XRaiseWindow(mDisplay, window);
        XSync(mDisplay, False);
    }

    // The window's pixels as 0xRRGGBB, rows from the top; empty when it cannot be read.
    std::vector<uint32_t> Grab(Window window, int& width, int& height) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(mDisplay, window, &attributes) == 0) {
            return {};
        }
        width = attributes.width;
        height = attributes.height;
        XImage* image = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            return {};
        }
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

private:
    Window Find(Window parent, const std::string& prefix) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(mDisplay, parent, &root, &up, &children, &count) == 0) {
            return 0;
        }
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            // Any encoding of the title: a message box sets it as UTF-8, which XFetchName does not read.
            XTextProperty name{};
            if (XGetWMName(mDisplay, children[i], &name) != 0 && name.value != nullptr) {
                const std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
                if (title.rfind(prefix, 0) == 0 && OwnedBy(children[i])) {
                    found = children[i];
                }
                XFree(name.value);
            }
            if (found == 0) {
                found = Find(children[i], prefix);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    bool OwnedBy(Window window) { return mPid == 0 || WindowOwnedBy(mDisplay, window, mPid); }

    Display* mDisplay;
    pid_t mPid = 0;
};

// A test of programs on the X display, skipped where no display is set or it cannot be opened.
class XDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        if (!mX.Open()) {
            GTEST_SKIP() << "cannot open the display";
        }
    }

    XDisplay mX;
};

} // namespace Fakes
