// Loaded into a window program with LD_PRELOAD by bench/run-bench to time its
// start until it is ready (bench/first_window_watch.cpp says what ready is
// and prints the figures).
//
// The probe itself links no Qt library: a program that loads its window's
// libraries itself, when it knows it shows a window (TALOVUE's
// talovue-window.so), loads and binds them at that moment as it does
// without the probe, and a bare window that links them pays for them at its
// start, as it does without the probe. Only once the program enters its
// event loop, when the window's libraries are there in either case, does
// the probe load the watch, which links Qt Widgets.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Exec = int (*)();
using WatchExec = int (*)(Exec);

// The folder of this library, where the watch library is built beside it.
std::string probeFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&probeFolder), &info) == 0 || info.dli_fname == nullptr) {
        return ".";
    }
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

[[noreturn]] void fail(const char* what) {
    const char* reason = ::dlerror();
    std::fprintf(stderr, "first_window_probe: %s: %s\n", what, reason ? reason : "?");
    std::_Exit(70);
}

} // namespace

// Takes the place of Qt's QApplication::exec() (its mangled name): the
// program's own call comes here first.
extern "C" __attribute__((visibility("default"))) int
probeExec() __asm__("_ZN12QApplication4execEv");

extern "C" int probeExec() {
    // The program that called it has Qt Widgets loaded by now.
    void* widgets = ::dlopen("libQt6Widgets.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (widgets == nullptr) {
        fail("Qt Widgets is not loaded");
    }
    const auto exec = reinterpret_cast<Exec>(::dlsym(widgets, "_ZN12QApplication4execEv"));
    const std::string file = probeFolder() + "/libfirst_window_watch.so";
    void* watch = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (exec == nullptr || watch == nullptr) {
        fail("the watch cannot be loaded");
    }
    const auto run = reinterpret_cast<WatchExec>(::dlsym(watch, "talora_bench_watch_exec"));
    if (run == nullptr) {
        fail("the watch has no entry");
    }
    return run(exec);
}
