// The Qt side of bench/first_window_probe.cpp: once the program enters its
// event loop, watches for the moment it is ready, then prints the time from
// TALORA_BENCH_T0 (nanoseconds of the realtime clock, taken by the script
// just before it started the program) to that moment, with the peak resident
// memory so far, and ends the program. Nothing of it is in the programs
// themselves.
//
// Ready is what the user waits for: the window that they first see has
// painted its first frame, and the event loop has come back to take the
// next event (a key, a click). TALORA_BENCH_READY names that window (the
// object name of a top-level widget: "AboutBox" for the box that comes over
// TALOVUE's main window); unset, it is the first top-level widget painted.
// The line also gives the windows on the screen at that moment, and the
// size of the largest (the main window under a box), so that a floor can be
// measured at the same size.
//
// TALORA_BENCH_GRAB=FILE.png also saves what the screen shows at that
// moment (the windows' painted contents, stacked as shown), to compare a
// start before and after a change; it is taken after the time.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double millisecondsSinceStart() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const char* t0 = std::getenv("TALORA_BENCH_T0");
    const double started = t0 != nullptr ? std::strtod(t0, nullptr) : 0.0;
    return (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) - started) /
           1e6;
}

// The visible top-level windows, painted contents stacked in the order
// they were shown (a dialog after the window it comes over).
void grabScreen(const char* file) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QImage picture(screen->geometry().size(), QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QPainter painter(&picture);
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed()) {
            windows << w;
        }
    }
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        return !a->isModal() && b->isModal();
    });
    for (QWidget* w : windows) {
        painter.drawPixmap(w->geometry().topLeft(), screen->grabWindow(w->winId()));
    }
    painter.end();
    picture.save(QString::fromLocal8Bit(file));
}

class ReadyWatch final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched)->window();
            const QByteArray wanted = qgetenv("TALORA_BENCH_READY");
            if (wanted.isEmpty() || widget->objectName() == QLatin1String(wanted)) {
                seen_ = true;
                // Queued: it runs once this frame is painted and flushed, when
                // the loop that painted it comes back for the next event.
                QTimer::singleShot(0, widget, [widget] { report(*widget); });
            }
        }
        return false;
    }

private:
    static void report(const QWidget& ready) {
        const double elapsed = millisecondsSinceStart();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        QStringList shown;
        QSize largest = ready.size();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                shown << (w->objectName().isEmpty() ? QStringLiteral("?") : w->objectName());
                if (w->width() * w->height() > largest.width() * largest.height()) {
                    largest = w->size();
                }
            }
        }
        std::printf("ready after %.1f ms, peak memory %ld KiB, size %dx%d, windows %s\n", elapsed,
                    usage.ru_maxrss, largest.width(), largest.height(),
                    qPrintable(shown.join(QLatin1Char(','))));
        std::fflush(stdout);
        if (const char* file = std::getenv("TALORA_BENCH_GRAB"); file != nullptr && *file) {
            grabScreen(file);
        }
        ::_exit(0);
    }

    bool seen_ = false;
};

} // namespace

// Called by the probe in place of QApplication::exec(): installs the watch,
// then runs the real event loop, `exec`.
extern "C" __attribute__((visibility("default"))) int talora_bench_watch_exec(int (*exec)()) {
    static ReadyWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    return exec();
}
