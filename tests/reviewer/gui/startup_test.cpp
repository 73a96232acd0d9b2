// The window program's start, in this process: the main window's first frame
// is on the screen before anything it does not show is made; the view panel
// and the three dialogs follow in their order, then the About box.
#include "recording_boxes.h"
#include "startup.h"
#include "temp_folder.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <string>
#include <vector>

using namespace talora;

namespace {

// Watches the first exposure of a window, as the screen shows it.
class FirstFrame final : public QObject {
public:
    std::function<void(TE_FMAIN&)> onFirstFrame;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            seen_ = true;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* main = qobject_cast<TE_FMAIN*>(widget)) {
                    onFirstFrame(*main);
                }
            }
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
    testing::TempFolder driveC;

    struct Run {
        std::vector<std::string> events;
        int status = -1;
    };

    // Starts the window program; at its first frame calls atFirstFrame, then
    // answers the About box with OK and closes the windows.
    Run start(const std::function<void(TE_FMAIN&, Run&)>& atFirstFrame) {
        Run run;
        testing::RecordingBoxes boxes;
        FirstFrame watch;
        watch.onFirstFrame = [&](TE_FMAIN& main) {
            run.events.push_back(
                "first frame, windows: " + std::to_string(QApplication::topLevelWidgets().size()) +
                (main.tableau ? ", grid" : ", no grid"));
            atFirstFrame(main, run);
        };
        qApp->installEventFilter(&watch);
        StartupOptions options;
        options.boxes = &boxes;
        options.instanceName = "talovue-startup-test";
        options.prepare = [&](TalovueProgram& program) {
            run.events.push_back(std::string("prepared") +
                                 (program.E_FMAIN->tableau ? ", grid" : ", no grid"));
            program.AboutBox->setAnswer([&](ModalDialog& box) {
                run.events.push_back("about box");
                static_cast<TAboutBox&>(box).OKButton->click();
                QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
            });
        };
        QTimer guard; // never hang the suite
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] { QApplication::exit(99); });
        guard.start(20000);
        run.status = runTalovueWindow(*qobject_cast<QApplication*>(qApp), options);
        qApp->removeEventFilter(&watch);
        for (const auto& box : boxes.boxes) {
            run.events.push_back("box " + box.text);
        }
        return run;
    }

private slots:
    void initTestCase() {
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(driveC.path().string()));
    }

    void theFirstFrameComesBeforeTheRest() {
        const Run run = start([](TE_FMAIN&, Run&) {});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.events, (std::vector<std::string>{"first frame, windows: 1, no grid",
                                                       "prepared, grid", "about box"}));
    }

    // A command given before the window is finished is ignored, never run on
    // a half-made window.
    void commandsWaitForTheWindowToBeFinished() {
        auto* dialog = new PresetOpenFileDialog;
        const Run run = start([dialog](TE_FMAIN& main, Run& started) {
            main.setOpenDialog(std::unique_ptr<OpenFileDialog>(dialog));
            dialog->setNextFileName(std::nullopt);
            main.SB_VISU->click();
            main.SB_IMPRIMANTE->click();
            started.events.push_back("clicked, dialog runs: " +
                                     std::to_string(dialog->runs.size()));
        });
        QCOMPARE(run.status, 0);
        QCOMPARE(run.events, (std::vector<std::string>{"first frame, windows: 1, no grid",
                                                       "clicked, dialog runs: 0", "prepared, grid",
                                                       "about box"}));
    }

    // A desktop that never lets the window be painted: it is finished all
    // the same, a moment after it is shown.
    void aWindowNeverPaintedIsFinishedAllTheSame() {
        struct NoPaint final : QObject {
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Show && qobject_cast<TE_FMAIN*>(watched)) {
                    static_cast<QWidget*>(watched)->setUpdatesEnabled(false);
                }
                return event->type() == QEvent::Paint && qobject_cast<TE_FMAIN*>(watched);
            }
        } noPaint;
        qApp->installEventFilter(&noPaint);
        QElapsedTimer clock;
        clock.start();
        const Run run = start([](TE_FMAIN&, Run&) {});
        qApp->removeEventFilter(&noPaint);
        QCOMPARE(run.status, 0);
        QVERIFY(run.events.size() >= 2);
        QCOMPARE(run.events[run.events.size() - 2], std::string("prepared, grid"));
        QCOMPARE(run.events.back(), std::string("about box"));
        QVERIFY(clock.elapsed() >= TE_FMAIN::FinishWithoutFrameMs);
    }

    // Closed before it is finished: nothing more is made, no box comes.
    void aWindowClosedAtOnceEndsTheProgram() {
        const Run run = start([](TE_FMAIN& main, Run&) { main.close(); });
        QCOMPARE(run.status, 0);
        QCOMPARE(run.events, (std::vector<std::string>{"first frame, windows: 1, no grid"}));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
