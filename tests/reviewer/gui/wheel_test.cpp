// The wheel probe and the component that hooks a form's window procedure.
#include "main_window.h"
#include "recording_boxes.h"
#include "wheel_mouse.h"

#include <QTest>

#include <vector>

using namespace talora;

namespace {

// A form with its client area at a known place on the screen.
class TestForm final : public QWidget, public FormWindow {
public:
    // Taken off the screen position of a roll: a roll at (130, 80) reaches the handler as (30,
    // 30).
    ScreenPoint origin{100, 50};
    // The window is destroyed while the overrides below can still be called; in a base destructor
    // they no longer could. QWidget's destructor runs last and deletes the children, so a wheel
    // component owned by the form outlives the window.
    ~TestForm() override { DestroyHandle(); }

protected:
    std::string formClassName() const override { return "TTestForm"; }
    std::string formTitle() const override { return "Essai"; }
    ScreenPoint formClientOrigin() const override { return origin; }
};

// Holds plain ints, wider than the handler's 16-bit values, because QCOMPARE wants both sides of
// one type and the expected numbers are int literals.
struct Roll {
    QObject* sender;
    int x, y, movement;
};

// Packs a point as a mouse message does, x in the low 16 bits and y in the next 16: at(130, 80) is
// 80 * 65536 + 130 = 5243010. The cast to 16 bits keeps the sign of a negative x from spilling
// into y.
LParam at(int x, int y) {
    return static_cast<LParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                               static_cast<std::uint16_t>(x));
}

} // namespace

// The window system and the probed driver values are shared by all the tests, so each test that
// needs the roll message probes first.
class WheelTest : public QObject {
    Q_OBJECT

private slots:
    void probeWithoutDriver() {
        const WindowHandle driver = ProbeWheelDriver();
        const WheelDriverValues& v = wheelDriverValues();
        QCOMPARE(driver, WindowHandle{0});
        QCOMPARE(v.wheelDriverWindow, WindowHandle{0});
        QVERIFY(v.rollMessage >= FirstRegisteredMessage);
        QVERIFY(v.supportQueryMessage >= FirstRegisteredMessage);
        QVERIFY(v.scrollLinesQueryMessage >= FirstRegisteredMessage);
        QVERIFY(v.rollMessage != v.supportQueryMessage);
        // Registering a name again gives back the number it already has, which shows under which
        // name the probe registered the roll message.
        QCOMPARE(windowSystem().registerWindowMessage("MSWHEEL_ROLLMSG"), v.rollMessage);
        QCOMPARE(v.wheelSupport, std::uint16_t{0}); // nobody answered
    }

    void probeAsksTheDriver() {
        WindowSystem& system = windowSystem();
        const MessageNumber support = system.registerWindowMessage("MSH_WHEELSUPPORT_MSG");
        const MessageNumber lines = system.registerWindowMessage("MSH_SCROLL_LINES_MSG");
        std::vector<MessageNumber> asked;
        bool parametersZero = true;
        // Plays the driver: the probe finds the window by this class and title, then gets 1 for
        // wheel support and 5 for the scroll lines.
        const WindowHandle driver =
            system.createWindow("MouseZ", "Magellan MSWHEEL",
                                [&](WindowHandle, MessageNumber m, WParam w, LParam l) -> LResult {
                                    asked.push_back(m);
                                    parametersZero = parametersZero && w == 0 && l == 0;
                                    return m == support ? 1 : m == lines ? 5 : 0;
                                });
        QCOMPARE(ProbeWheelDriver(), driver);
        // The order counts: support is asked first, then the lines, and nothing else is sent.
        QCOMPARE(asked, (std::vector<MessageNumber>{support, lines}));
        QVERIFY(parametersZero);
        QCOMPARE(wheelDriverValues().wheelSupport, std::uint16_t{1});
        QCOMPARE(wheelDriverValues().scrollLines, std::int16_t{5});
        // The window procedure refers to this function's locals, so the window must go before they
        // do. Probing again shows that the old handle is forgotten and leaves no driver for the
        // tests that follow.
        system.destroyWindow(driver);
        ProbeWheelDriver();
        QCOMPARE(wheelDriverValues().wheelDriverWindow, WindowHandle{0});
    }

    // The roll is a signed 16-bit value with 120 to a notch: 65416 stands for -120 and gives -1.
    // 65476 stands for -60, and -60 / 120 gives 0, where rounding down would give -1.
    void rollsReachTheHandler_data() {
        QTest::addColumn<int>("wParam");
        QTest::addColumn<int>("movement");
        QTest::newRow("one notch") << 120 << 1;
        QTest::newRow("two notches") << 240 << 2;
        QTest::newRow("one notch back") << 65416 << -1;
        QTest::newRow("half a notch") << 60 << 0;
        QTest::newRow("half back, toward zero") << 65476 << 0;
    }
    void rollsReachTheHandler() {
        QFETCH(int, wParam);
        QFETCH(int, movement);
        ProbeWheelDriver();
        TestForm form;
        // The form owns the component and deletes it; the hook is only in place after Loaded().
        auto* mouse = new TIntellimouse(&form);
        mouse->Loaded();
        std::vector<Roll> rolls;
        mouse->Onwheel = [&rolls](QObject* sender, std::int16_t x, std::int16_t y, std::int16_t m) {
            rolls.push_back({sender, x, y, m});
        };
        const LResult result =
            windowSystem().sendMessage(form.Handle(), wheelDriverValues().rollMessage,
                                       static_cast<WParam>(wParam), at(130, 80));
        QCOMPARE(result, LResult{0});
        // The handler is called even when the movement comes to 0, as in the half notch rows.
        QCOMPARE(rolls.size(), std::size_t{1});
        QCOMPARE(rolls[0].sender, static_cast<QObject*>(mouse));
        QCOMPARE(rolls[0].x, 30);
        QCOMPARE(rolls[0].y, 30);
        QCOMPARE(rolls[0].movement, movement);
    }

    void withoutHandlerRollsStopAndOthersPass() {
        ProbeWheelDriver();
        // Declared before the form: the form's window procedure records into
        // it until the form is gone (its destruction sends messages too).
        std::vector<MessageNumber> reachedForm;
        TestForm form;
        const WindowHandle window = form.Handle();
        // Set before Loaded(), so the component takes this procedure as the previous one. The
        // reply 77 shows later which messages got through to it.
        windowSystem().setWindowProc(window,
                                     [&](WindowHandle, MessageNumber m, WParam, LParam) -> LResult {
                                         reachedForm.push_back(m);
                                         return 77;
                                     });
        auto* mouse = new TIntellimouse(&form);
        mouse->Loaded();
        QVERIFY(mouse->hooked());
        // With no handler set, the roll is still consumed: the reply is 0 and the form's procedure
        // sees nothing.
        QCOMPARE(windowSystem().sendMessage(window, wheelDriverValues().rollMessage, 120, 0),
                 LResult{0});
        QVERIFY(reachedForm.empty());
        QCOMPARE(windowSystem().sendMessage(window, 0x0201, 1, 2), LResult{77});
        QCOMPARE(reachedForm, std::vector<MessageNumber>{0x0201});

        // The component goes first: the old procedure comes back.
        delete mouse;
        QCOMPARE(windowSystem().sendMessage(window, wheelDriverValues().rollMessage, 120, 0),
                 LResult{77});
    }

    void destroyReachesThePreviousProcedure() {
        ProbeWheelDriver();
        auto form = std::make_unique<TestForm>();
        bool destroyedSeen = false;
        windowSystem().setWindowProc(form->Handle(),
                                     [&](WindowHandle, MessageNumber m, WParam, LParam) -> LResult {
                                         // Stays true once WM_DESTROY has come, whatever messages
                                         // follow it.
                                         destroyedSeen = destroyedSeen || m == WM_DESTROY;
                                         return 0;
                                     });
        auto* mouse = new TIntellimouse(form.get());
        mouse->Loaded();
        // The handle is copied because the form can no longer be asked for it after the reset.
        const WindowHandle window = form->Handle();
        form.reset(); // the window goes, then the component it owns
        QVERIFY(destroyedSeen);
        QVERIFY(!windowSystem().isWindow(window));
    }

    void ownerMustBeAForm() {
        QObject notAForm;
        auto* mouse = new TIntellimouse(&notAForm);
        // The owner is checked in Loaded() and not in the constructor, which has to succeed just
        // above.
        QVERIFY_THROWS_EXCEPTION(InvalidCast, mouse->Loaded());
    }

    void mainWindowConsumesRollsWithoutHandler() {
        ProbeWheelDriver();
        testing::RecordingBoxes boxes;
        HostFileSystem files;
        ReviewContext context{boxes, files};
        ReviewState state;
        // The window is built on the state and the context, so it is declared last and destroyed
        // first. Its component is hooked with no call to Loaded() here.
        TE_FMAIN main(state, context);
        QVERIFY(main.Intellimouse1->hooked());
        QVERIFY(!main.Intellimouse1->Onwheel);
        const WindowHandle window = windowSystem().findWindow("TE_FMAIN", "Talovue pour Windows");
        QVERIFY(window != 0);
        QCOMPARE(windowSystem().sendMessage(window, wheelDriverValues().rollMessage, 120, 0),
                 LResult{0});
    }
};

QTEST_MAIN(WheelTest)
#include "wheel_test.moc"
