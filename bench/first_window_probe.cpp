// Loaded into TALOVUE with LD_PRELOAD by bench/run-bench: when the first
// window is exposed on the screen (offscreen platform included), prints the
// time since TALORA_BENCH_T0 (nanoseconds of the realtime clock, taken by the
// script just before it started the program) and the peak resident memory
// so far, then ends the program. Nothing of it is in the program itself.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class FirstExpose final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            seen_ = true;
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            const char* t0 = std::getenv("TALORA_BENCH_T0");
            const double started = t0 != nullptr ? std::strtod(t0, nullptr) : 0.0;
            const double elapsed = (static_cast<double>(now.tv_sec) * 1e9 +
                                    static_cast<double>(now.tv_nsec) - started) /
                                   1e6;
            // Let the exposure be painted, then report and leave.
            QTimer::singleShot(0, [elapsed] {
                rusage usage{};
                ::getrusage(RUSAGE_SELF, &usage);
                std::printf("first window shown after %.1f ms, peak memory %ld KiB\n", elapsed,
                            usage.ru_maxrss);
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

// Takes the place of Qt's QApplication::exec(): installs the watch, then
// runs the real event loop.
int QApplication::exec() {
    using Exec = int (*)();
    static const auto real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "_ZN12QApplication4execEv"));
    static FirstExpose watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    return real();
}
