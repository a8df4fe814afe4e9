// A plain X window, as a screensaver makes one for its hack: mapped, of a
// given size, owned by this process. Prints the window's id on stdout, then
// destroys the window when stdin ends (the test closes it), if it is still
// there, and exits.
// Usage: x11_plain_window WIDTH HEIGHT
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11_plain_window WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_plain_window: cannot open the display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(std::atoi(argv[1])),
                                              static_cast<unsigned>(std::atoi(argv[2])), 0, 0,
                                              BlackPixel(display, DefaultScreen(display)));
    XStoreName(display, window, "saver window");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    // Another client may have destroyed it already (a test's xdotool
    // windowclose): then there is nothing left to destroy.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
