// starfield-capture: runs the whole demo on the emulated PC with no window
// and no terminal, and writes what it drew.
#include <chrono>

#include "capture_tool.h"

int main(int argc, char** argv) {
    return capture::capture_main(argc, argv, std::chrono::steady_clock::now);
}
