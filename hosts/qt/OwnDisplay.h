#pragma once
// For the Qt host's test and benchmark programs: without an X display the
// program runs itself again under xvfb-run, on a screen of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orv::qt {

// Returns only when the program has a display (or xvfb-run could not be
// started, which it reports); otherwise it is replaced by the new run.
inline void RunOnOwnDisplayIfNone(int argc, char** argv, const char* screen = "2560x1600x24") {
    const char* display = std::getenv("DISPLAY");
    if ((display && *display) || std::getenv("ORVANTA_ON_OWN_DISPLAY")) return;
    setenv("ORVANTA_ON_OWN_DISPLAY", "1", 1);
    static char option[64];
    std::snprintf(option, sizeof option, "-screen 0 %s", screen);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"), option};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("orvanta: xvfb-run");
}

}  // namespace orv::qt
