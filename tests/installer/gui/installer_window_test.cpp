// The installer's window offscreen: its layout, the drive list, the two
// buttons, the final boxes, the diskette prompt and the gauge, over drives in
// a temporary folder.
#include "accessible_names.h"
#include "french_qt.h"
#include "installer_boxes.h"
#include "installer_window.h"
#include "program_accessibility.h"
#include "recording_boxes.h"
#include "temp_folder.h"
#include "window_startup.h"

#include <QAccessible>
#include <QEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace talora;
using namespace talora::testing;
namespace fs = std::filesystem;

namespace {

// The program menu's commands, as they arrive.
class RecordingService final : public CommandService {
public:
    // The sink is kept by reference, so it must outlive the service. In Rig the service belongs to
    // conversation, and commands is declared before it for that reason.
    explicit RecordingService(std::vector<std::string>& sink) : sink_(sink) {}
    // Each command is copied into a string of its own, because a string_view is good only as long
    // as the caller's buffer. The vector keeps the order of arrival, which the tests compare.
    void execute(std::string_view command) noexcept override { sink_.emplace_back(command); }

private:
    std::vector<std::string>& sink_;
};

// Drives C, D, E, F and G in a temporary folder with the types given, a
// source folder, and the installer's program file beside its script.
struct Rig {
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The conversation's initializer binds commands, and the drives are paths inside
    // temp, so both must come earlier.
    TempFolder temp;
    std::vector<std::string> commands;
    RecordingBoxes boxes;
    MspackLz lz;
    HostInstallerFiles files;
    ProgmanConversation conversation{std::make_unique<RecordingService>(commands)};
    std::unique_ptr<HostDrives> drives;
    std::string programFile;

    // Turns a short list of drive types into a full drive map over real folders.
    // "C=fixed;D=removable" makes the folders C and D and gives
    // "C=<temp>/C:fixed;D=<temp>/D:removable". The drives are made last, once the folders exist
    // and the map is whole.
    explicit Rig(const std::string& types = "C=fixed;D=removable;E=fixed") {
        std::string map;
        for (const auto& part : QString::fromStdString(types).split(';')) {
            // For "C=fixed", left(1) is the letter C, and mid(2) skips the letter and the equals
            // sign to leave "fixed". A part must therefore have a one-letter drive and no spaces.
            const std::string letter = part.left(1).toStdString();
            const std::string type = part.mid(2).toStdString();
            fs::create_directories(temp.path() / letter);
            map += (map.empty() ? "" : ";") + letter + "=" + (temp.path() / letter).string() + ":" +
                   type;
        }
        // The parsed map is dereferenced at once, so the types given to a Rig must form a map that
        // DriveMap can read. Maps that cannot be read are tried in startUp, through the
        // environment.
        drives = std::make_unique<HostDrives>(*DriveMap::parse(map).map);
        fs::create_directories(temp.path() / "src");
        // The program sits in bin, the folder where script() puts TALOSET.INF, and apart from src,
        // which holds the files to install. Its content does not matter; the tests only look at
        // whether it is still there after a run.
        programFile = temp.write("bin/TALOSET", "program");
    }
    [[nodiscard]] fs::path drive(char letter) const { return temp.path() / std::string(1, letter); }
    [[nodiscard]] std::string source() const { return temp.prefix() + "src/"; }
    void script(const std::string& text) const { temp.write("bin/TALOSET.INF", text); }
    // Without an argument the window reports to the recording boxes; a test that wants real
    // message boxes passes its own. The window works on the rig's own boxes, drives and
    // conversation, so a test must declare its Rig before the window.
    std::unique_ptr<TI_FMAIN> window(MessageBoxes* otherBoxes = nullptr) {
        MessageBoxes& b = otherBoxes ? *otherBoxes : boxes;
        return std::make_unique<TI_FMAIN>(
            TI_FMAIN::Parts{b, *drives, lz, files, conversation, programFile},
            ShortString(source()));
    }
};

// Counts the paintings of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting does not stop it from being
    // painted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// The detail is left empty here and in failed(). Tests that care about the reason read it from the
// boxes' details instead.
MessageBoxRequest completed() {
    return {BoxIcon::Information, "Information", "Installation terminée"};
}

MessageBoxRequest failed() {
    return {BoxIcon::Error, "Erreur", "Erreur à l'installation"};
}

} // namespace

namespace talora {
// Stands in namespace talora so that QTest finds it by argument-dependent lookup when it prints a
// failed comparison. The text returned is on the heap, and it is QTest that frees it.
inline char* toString(const MessageBoxRequest& box) {
    return QTest::toString(QString::fromStdString("{" + std::to_string(static_cast<int>(box.icon)) +
                                                  ", " + box.caption + ", " + box.text + "}"));
}
} // namespace talora

// QTest calls the private slots in the order of their declaration, and a slot ending in _data
// feeds its rows to the slot of the same name. A slot that runs the form through a Rig builds a
// fresh one, so no drive or recorded box carries over to the next.
class InstallerWindowTest : public QObject {
    Q_OBJECT
private slots:
    // As the installer's start-up does, before its first window.
    void initTestCase() { exposeProgram(QStringLiteral("TALOSET")); }

    // The window is not shown here: the positions, texts and flags must already be right when the
    // constructor returns.
    void formLayout() {
        Rig rig;
        auto w = rig.window();
        QCOMPARE(w->objectName(), QStringLiteral("I_FMAIN"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Installation"));
        QCOMPARE(w->size(), QSize(352, 227));
        // Equal minimum and maximum sizes are what keep the user from resizing the form, whose
        // controls have fixed positions.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::Dialog));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        // CustomizeWindowHint drops the default title bar hints, so a button would appear only if
        // its own flag were set too. None of them is, which leaves Button2 as the visible way to
        // give up.
        for (const auto button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint}) {
            QVERIFY(!flags.testFlag(button));
        }
        QCOMPARE(w->palette().color(QPalette::Window), QColor(192, 192, 192));

        struct Control {
            QWidget* widget;
            const char* name;
            QRect geometry;
        };
        // The rectangles are x, y, width and height. Downwards they never overlap: RG2 ends at
        // 2+58=60 where RG1 begins, RG1 ends at 142, the gauge runs from 144 to 169, and the
        // buttons end at 178+41=219 of 227. Across, 33 pixels are left on both sides of the
        // buttons: 208+111=319, and 352-319=33.
        for (const Control& c :
             {Control{w->RG2, "RG2", {6, 2, 339, 58}}, Control{w->RG1, "RG1", {6, 60, 339, 82}},
              Control{w->Jauge, "Jauge", {8, 144, 337, 25}},
              Control{w->Button1, "Button1", {33, 178, 111, 41}},
              Control{w->Button2, "Button2", {208, 178, 111, 41}}}) {
            QCOMPARE(c.widget->objectName(), QString::fromLatin1(c.name));
            QCOMPARE(c.widget->geometry(), c.geometry);
        }
        QCOMPARE(w->RG2->caption(), QStringLiteral(" sur le disque "));
        QCOMPARE(w->RG2->columns(), 4);
        QCOMPARE(w->RG2->itemIndex(), 0);
        QCOMPARE(w->RG1->caption(), QStringLiteral(" Installation "));
        QCOMPARE(w->RG1->items(), (QStringList{QStringLiteral("de tous les modules"),
                                               QStringLiteral("du module d'exécution")}));
        QCOMPARE(w->RG1->itemIndex(), 0);
        QCOMPARE(w->Jauge->progress(), 0);
        QCOMPARE(w->Jauge->text(), QStringLiteral("0%"));
        QCOMPARE(w->Jauge->foreColor(), QColor(Qt::red));
        QCOMPARE(w->Button1->text(), QStringLiteral("&Débuter"));
        QCOMPARE(w->Button2->text(), QStringLiteral("&Annuler"));
        // Four columns in one row: the entries side by side, inside the frame.
        QCOMPARE(w->RG2->button(1)->y(), w->RG2->button(0)->y());
        QVERIFY(w->RG2->button(1)->x() > w->RG2->button(0)->x());
        QVERIFY(w->RG2->rect().contains(w->RG2->button(1)->geometry()));
        QVERIFY(w->RG1->button(1)->y() > w->RG1->button(0)->y());
        QVERIFY(w->RG1->rect().contains(w->RG1->button(1)->geometry()));
        // The conversation with the program menu is open before anything is sent.
        QVERIFY(rig.conversation.isOpen());
        QVERIFY(rig.commands.empty());
    }

    // RG1, RG2, Button1, Button2; the tab key stops on a group's chosen
    // entry, whichever it is.
    void tabOrder() {
        Rig rig;
        auto w = rig.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(QApplication::focusWidget(), w->RG1->button(0));
        // Follows Qt's focus chain, which is a ring, from RG1's first entry until it comes back
        // there. The start is fixed even when that entry is not the chosen one; it is then passed
        // over for want of TabFocus and the list begins with the next stop. The limit of 20 stops
        // ends a walk that would gather widgets without coming back.
        const auto tabStops = [&] {
            QList<QWidget*> chain;
            QWidget* at = w->RG1->button(0);
            do {
                // TabFocus is one bit of the policy, also contained in StrongFocus, hence the mask
                // and not a comparison. An entry that is not chosen must lack this bit to be left
                // out.
                if (at->focusPolicy() & Qt::TabFocus) {
                    chain << at;
                }
                at = at->nextInFocusChain();
            } while (at != w->RG1->button(0) && chain.size() < 20);
            return chain;
        };
        QCOMPARE(tabStops(),
                 (QList<QWidget*>{w->RG1->button(0), w->RG2->button(0), w->Button1, w->Button2}));
        QTest::mouseClick(w->RG2->button(1), Qt::LeftButton);
        QTest::mouseClick(w->RG1->button(1), Qt::LeftButton);
        QCOMPARE(tabStops(),
                 (QList<QWidget*>{w->RG1->button(1), w->RG2->button(1), w->Button1, w->Button2}));
        // The lists above only read focus policies. Two real Tab keys now show that the focus
        // moves the same way, from RG1's chosen entry to RG2's and on to the first button.
        w->RG1->button(1)->setFocus();
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->RG2->button(1));
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->Button1);
    }

    void driveList_data() {
        QTest::addColumn<QString>("types");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("C only") << "C=fixed" << QStringList{"C"};
        // Since D is left out, entry 1 of the list is E. An index in RG2 is therefore a place in
        // this list and not a distance from C, which choosingEInstallsOnE relies on.
        QTest::newRow("C and E, D removable")
            << "C=fixed;D=removable;E=fixed" << QStringList{"C", "E"};
        QTest::newRow("C removable is still offered") << "C=removable" << QStringList{"C"};
        QTest::newRow("network, CD and removable left out")
            << "C=fixed;D=network;E=cdrom;F=removable;G=fixed" << QStringList{"C", "G"};
        QTest::newRow("D to G, never H") << "C=fixed;D=fixed;E=fixed;F=fixed;G=fixed;H=fixed"
                                         << QStringList{"C", "D", "E", "F", "G"};
    }
    void driveList() {
        QFETCH(QString, types);
        QFETCH(QStringList, offered);
        Rig rig(types.toStdString());
        auto w = rig.window();
        QCOMPARE(w->RG2->items(), offered);
        // C heads the list in every row, so entry 0 means that C is chosen until the user picks
        // another drive.
        QCOMPARE(w->RG2->itemIndex(), 0);
    }

    void choosingEInstallsOnE() {
        Rig rig;
        rig.temp.write("src/README.TXT", "Lisez-moi\r\n");
        // The headings are cut to four letters and have no closing bracket; the script reader
        // takes them as it takes the full ones. The @ marks a file copied as it is, without
        // expansion. The sections make the folder, copy the file, set the gauge to 100, then name
        // the group and its item.
        rig.script(
            "[REPE\r\n\\TALORA\\DOCS\r\n[FICH\r\n@\\README.TXT \\TALORA\\DOCS\\README.TXT\r\n"
            "[PROG\r\n100\r\n[GROU\r\nTALORA\r\n[ITEM\r\nTALOVUE\r\n");
        auto w = rig.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->RG2->items(), (QStringList{"C", "E"}));
        QTest::mouseClick(w->RG2->button(1), Qt::LeftButton);
        QCOMPARE(w->RG2->itemIndex(), 1);
        // The whole installation runs inside this click. When mouseClick returns, the outcome is
        // set and the window is hidden, so the checks need no waiting.
        QTest::mouseClick(w->Button1, Qt::LeftButton);

        QCOMPARE(w->outcome(), std::optional(InstallOutcome::Completed));
        QCOMPARE(readText(rig.drive('E') / "TALORA/DOCS/README.TXT"), std::string("Lisez-moi\r\n"));
        QVERIFY(!fs::exists(rig.drive('C') / "TALORA"));
        QCOMPARE(rig.boxes.boxes, std::vector<MessageBoxRequest>{completed()});
        // The script names only TALOVUE; the chosen drive and the installation folder are put in
        // front of it. The group must come before the item that goes into it.
        QCOMPARE(rig.commands, (std::vector<std::string>{"[CreateGroup(TALORA)]",
                                                         "[AddItem(E:\\TALORA\\TALOVUE)]"}));
        QCOMPARE(w->Jauge->progress(), 100);
        QVERIFY(!w->isVisible());
        // After a run the installer's own program file is removed. A failed run removes it as
        // well, but Cancel does not.
        QVERIFY(!fs::exists(rig.programFile));
        // One installation per run, even if the button were pressed again.
        w->Button1Click();
        QCOMPARE(rig.boxes.boxes.size(), std::size_t{1});
    }

    void runtimeChoiceInstallsTheTestTakingProgram() {
        // No script is written: the second entry of RG1 installs without TALOSET.INF, from the two
        // source files below. The last letter of the extension is put back on the way, .EX_
        // becoming .EXE and .BM_ becoming .BMP.
        Rig rig;
        // Not compressed: the expansion copies them as they are.
        rig.temp.write("src/TALOXE.EX_", "program bytes");
        rig.temp.write("src/TALOXE.BM_", "bitmap bytes");
        auto w = rig.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mouseClick(w->RG1->button(1), Qt::LeftButton);
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(w->outcome(), std::optional(InstallOutcome::Completed));
        QCOMPARE(readText(rig.drive('C') / "TALORA/TALOXE.EXE"), std::string("program bytes"));
        QCOMPARE(readText(rig.drive('C') / "TALORA/TALOXE.BMP"), std::string("bitmap bytes"));
        QCOMPARE(rig.commands, (std::vector<std::string>{"[CreateGroup(Brevia pour Windows)]",
                                                         "[AddItem(C:\\TALORA\\TALOXE.EXE)]"}));
        QCOMPARE(w->Jauge->progress(), 100);
        // A set without check list: the final box says it was not checked.
        QCOMPARE(rig.boxes.details.size(), std::size_t{1});
        QVERIFY2(rig.boxes.details[0].find("n'a pas de liste TALOSET.SUM") != std::string::npos,
                 rig.boxes.details[0].c_str());
    }

    void cancelCreatesNothingAndDeletesNothing() {
        Rig rig;
        // This script would make a folder if it were run, so the empty drives checked below prove
        // that Cancel never started it.
        rig.script("[REPE\r\n\\TALORA\\DOCS\r\n");
        auto w = rig.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mouseClick(w->RG2->button(1), Qt::LeftButton);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // The outcome has no value when nothing was run, which keeps a cancelled window apart from
        // one that ended with Failed.
        QVERIFY(!w->outcome().has_value());
        QVERIFY(fs::is_empty(rig.drive('C')));
        QVERIFY(fs::is_empty(rig.drive('E')));
        QVERIFY(fs::exists(rig.programFile));
        QVERIFY(fs::exists(fs::path(rig.programFile).parent_path() / "TALOSET.INF"));
        QVERIFY(rig.boxes.boxes.empty());
        QVERIFY(rig.commands.empty());
    }

    void failureEndsWithTheErrorBox_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("folderMade");
        // The installation folder a failed run made is taken back.
        QTest::newRow("no script") << QString() << false;
        QTest::newRow("bad number") << "[LIBR\r\nbeaucoup\r\n" << false;
        QTest::newRow("expanded file missing") << "[FICH\r\n\\NOPE.EX_ \\TALORA\\NOPE.EXE\r\n"
                                               << false;
    }
    void failureEndsWithTheErrorBox() {
        QFETCH(QString, script);
        QFETCH(bool, folderMade);
        Rig rig;
        if (!script.isEmpty()) {
            rig.script(script.toStdString());
        }
        auto w = rig.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(w->outcome(), std::optional(InstallOutcome::Failed));
        QCOMPARE(rig.boxes.boxes, std::vector<MessageBoxRequest>{failed()});
        // Where the row says false, TALORA must be gone from the drive even though the run may
        // have made it before it failed.
        QCOMPARE(fs::is_directory(rig.drive('C') / "TALORA"), folderMade);
        QVERIFY(!w->isVisible());
        QVERIFY(!fs::exists(rig.programFile));
    }

    // The prompt comes back until the label file is there; when it shows,
    // the gauge already shows the value set before it.
    void disketteProgressAndQtBoxes() {
        Rig rig;
        rig.temp.write("src/A.TXT", "a");
        // The run copies A.TXT, sets the gauge to 40, then waits at [DISK 2] for the label file
        // DISK.2. After it comes 150, outside the gauge's range, and a file that does not exist
        // yet: its absence must not stop the run before the prompt.
        rig.script("[FICH\r\n@\\A.TXT \\TALORA\\A.TXT\r\n[PROG\r\n40\r\n[DISK 2]\r\n"
                   "[PROG\r\n150\r\n[FICH\r\n@\\B.TXT \\TALORA\\B.TXT\r\n");
        QtInstallerBoxes qtBoxes;
        auto w = rig.window(&qtBoxes);
        // The window needs the boxes when it is built and the boxes need the window as their
        // parent, so the owner can only be set afterwards. It must be set before the click, or the
        // boxes would have no parent.
        qtBoxes.setOwner(w.get());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        PaintCounter counter;
        // Installed only once the window is exposed, to keep its first showing out of the count. A
        // painting counted at the prompt then comes from the move to 40.
        w->Jauge->installEventFilter(&counter);

        struct Seen {
            QString caption;
            QMessageBox::Icon icon;
            QString text;
            QStringList buttons;
            Qt::WindowModality modality;
            bool ownedByWindow;
            int progress;
            int paints;
        };
        std::vector<Seen> seen;
        // Plays the user: it is called for each box, notes what the box and the gauge show at that
        // moment, then presses a button. The values are copied because the checks come after the
        // boxes have gone.
        qtBoxes.setAnswer([&](QMessageBox& box) {
            QStringList buttons;
            for (QAbstractButton* b : box.buttons()) {
                // The detail's own button aside: the box answers with OK only.
                if (box.buttonRole(b) != QMessageBox::ActionRole) {
                    buttons << b->text();
                }
            }
            seen.push_back({box.windowTitle(), box.icon(), box.text(), buttons,
                            box.windowModality(), box.parentWidget() == w.get(),
                            w->Jauge->progress(), counter.paints});
            // The first OK finds no DISK.2, so the prompt comes back. During the second prompt the
            // label and B.TXT are put in place, and that OK lets the run go on. Two prompts and
            // the final box make the three entries expected below.
            if (seen.size() == 2) {
                rig.temp.write("src/DISK.2", "");
                rig.temp.write("src/B.TXT", "b");
            }
            if (!buttons.isEmpty()) {
                box.buttons().front()->click();
            }
        });
        QTest::mouseClick(w->Button1, Qt::LeftButton);

        QCOMPARE(seen.size(), std::size_t{3});
        for (std::size_t i = 0; i < 2; ++i) {
            QCOMPARE(seen[i].caption, QStringLiteral("Information"));
            QCOMPARE(seen[i].icon, QMessageBox::Information);
            QCOMPARE(seen[i].text, QStringLiteral("Insérez la disquette suivante"));
            QCOMPARE(seen[i].progress, 40);
            QVERIFY(seen[i].paints >= 1); // painted before the prompt, without an event loop
        }
        QCOMPARE(seen[2].text, QStringLiteral("Installation terminée"));
        QCOMPARE(seen[2].icon, QMessageBox::Information);
        for (const Seen& s : seen) {
            QCOMPARE(s.buttons, QStringList{QStringLiteral("&OK")});
            QCOMPARE(s.modality, Qt::ApplicationModal);
            QVERIFY(s.ownedByWindow);
        }
        QCOMPARE(w->Jauge->progress(), 40); // 150 left it as it was
        QCOMPARE(readText(rig.drive('C') / "TALORA/B.TXT"), std::string("b"));
    }

    // "Erreur à l'installation" stays the box's text; the reason is its
    // detail, shown on demand.
    void theFailureBoxGivesItsReasonAsItsDetail() {
        const auto french = speakFrench(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        Rig rig;
        rig.script("[FICH\r\n@\\ABSENT.TXT \\TALORA\\ABSENT.TXT\r\n");
        QtInstallerBoxes qtBoxes;
        auto w = rig.window(&qtBoxes);
        qtBoxes.setOwner(w.get());
        w->show();
        QString text;
        QString detail;
        qtBoxes.setAnswer([&](QMessageBox& box) {
            text = box.text();
            detail = box.detailedText();
            box.show();
            // A QVERIFY that fails inside a lambda returns from the lambda only, not from the
            // slot. The checks on text and detail are therefore made after the click, in the slot
            // itself.
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            const QString shots = qEnvironmentVariable("TALORA_SCREENSHOTS");
            // A picture is saved only when TALORA_SCREENSHOTS names a folder; the result of the
            // test does not depend on it.
            if (!shots.isEmpty()) {
                box.grab().save(shots + QStringLiteral("/taloset-failure-box.png"));
            }
            box.buttons().front()->click();
        });
        QTest::mouseClick(w->Button1, Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("Erreur à l'installation"));
        // The source path in the middle of the detail lies in the temporary folder and changes
        // from run to run, so only the beginning and the end are compared.
        QVERIFY2(detail.startsWith(QStringLiteral("Copie de ")), qPrintable(detail));
        QVERIFY2(detail.endsWith(QStringLiteral(
                     "ABSENT.TXT vers C:\\TALORA\\ABSENT.TXT : le fichier est absent de la "
                     "disquette.")),
                 qPrintable(detail));
    }

    void qtBoxKinds_data() {
        // BoxIcon travels as an int and is cast back in the slot, so the enum needs no metatype
        // declaration for QFETCH.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::newRow("information") << int(BoxIcon::Information) << QMessageBox::Information;
        QTest::newRow("error") << int(BoxIcon::Error) << QMessageBox::Critical;
        QTest::newRow("plain") << int(BoxIcon::None) << QMessageBox::NoIcon;
    }
    void qtBoxKinds() {
        QFETCH(int, icon);
        QFETCH(QMessageBox::Icon, qtIcon);
        const auto box = makeInstallerBox(
            {static_cast<BoxIcon>(icon), "TALOSET", "Erreur en copie de fichier."}, nullptr);
        QCOMPARE(box->icon(), qtIcon);
        QCOMPARE(box->windowTitle(), QStringLiteral("TALOSET"));
        QCOMPARE(box->text(), QStringLiteral("Erreur en copie de fichier."));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().front()->text(), QStringLiteral("&OK"));
        // With its only button as the default, the box can be closed with Enter.
        QCOMPARE(box->defaultButton(), box->buttons().front());
    }

    // The start-up: the application title, the drive map from the
    // environment, the window, and the exit status of the outcome.
    void startUp() {
        TempFolder temp;
        fs::create_directories(temp.path() / "c");
        fs::create_directories(temp.path() / "e");
        const std::string program = temp.write("bin/TALOSET", "program");
        temp.write("bin/TALOSET.INF", "[PROG\r\n30\r\n");
        // The entries give no type here, unlike those of a Rig. E is offered all the same, so a
        // drive without a type is treated as a fixed one.
        qputenv("TALORA_DRIVES", ("C=" + temp.prefix() + "c;E=" + temp.prefix() + "e").c_str());
        qputenv("TALORA_PROGMAN", "off");
        RecordingBoxes boxes;
        QStringList offered;
        InstallerWindowOptions options;
        options.boxes = &boxes;
        // Called with the window before the event loop handles its events. The zero timer puts the
        // click off until that loop runs, as a user's click would be. The list of drives is copied
        // now because the window is gone when runInstallerWindow returns.
        options.prepare = [&](TI_FMAIN& window) {
            offered = window.RG2->items();
            QTimer::singleShot(0, &window, [&window] { window.Button1->click(); });
        };
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        const int status = runInstallerWindow(
            *app, {"taloset", QString::fromStdString(temp.prefix() + "src/")}, program, options);
        QCOMPARE(status, 0);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("INSTALLE"));
        // The window's icon is the product's installer icon, in its sizes.
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(QApplication::windowIcon().availableSizes().size() >= 4);
        QCOMPARE(offered, (QStringList{"C", "E"}));
        QCOMPARE(boxes.boxes, std::vector<MessageBoxRequest>{completed()});
        // The script only sets the gauge and names no folder; the installation folder is made by
        // any run that completes.
        QVERIFY(fs::is_directory(temp.path() / "c/TALORA"));
        QVERIFY(!fs::exists(program));

        // A drive map that cannot be read: a box says why, nothing is shown.
        qputenv("TALORA_DRIVES", "C=relative/folder");
        boxes.boxes.clear();
        bool shown = false;
        options.prepare = [&](TI_FMAIN&) { shown = true; };
        QCOMPARE(runInstallerWindow(*app, {"taloset", "/src/"}, program, options), 2);
        QVERIFY(!shown);
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QCOMPARE(boxes.boxes.front().caption, std::string("Erreur"));
        // The environment belongs to the whole process: left set, these values would reach the
        // slots that run after this one.
        qunsetenv("TALORA_DRIVES");
        qunsetenv("TALORA_PROGMAN");
    }

    // The system's installed copy started from the menu, with no diskette
    // given: it asks for the diskettes' folder (nothing more when the user
    // cancels), installs from the script found there, and stays.
    void theInstalledCopyAsksForTheDiskettes() {
        TempFolder temp;
        fs::create_directories(temp.path() / "c");
        // This is what sets the tree apart from the one in startUp: a share/talora folder beside
        // bin. There the program file is removed after the run; here it must still exist at the
        // end.
        fs::create_directories(temp.path() / "share/talora");
        const std::string program = temp.write("bin/taloset", "program");
        temp.write("src/TALOSET.INF", "[REPE\r\n\\TALORA\\DOC\r\n");
        qputenv("TALORA_DRIVES", ("C=" + temp.prefix() + "c").c_str());
        qputenv("TALORA_PROGMAN", "off");
        RecordingBoxes boxes;
        InstallerWindowOptions options;
        options.boxes = &boxes;
        int asked = 0;
        std::optional<QString> answer;
        // Captures answer by reference, so the same options serve both runs: the first gets an
        // empty optional, as when the user cancels, and the second gets the folder assigned in
        // between.
        options.chooseSource = [&] {
            ++asked;
            return answer;
        };
        bool shown = false;
        options.prepare = [&](TI_FMAIN& window) {
            shown = true;
            QTimer::singleShot(0, &window, [&window] { window.Button1->click(); });
        };
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // The arguments hold the program's name and no source folder, which is what makes the
        // installer ask. Giving up at that question is not an error: the status is 0, as after a
        // completed run.
        QCOMPARE(runInstallerWindow(*app, {"taloset"}, program, options), 0);
        QCOMPARE(asked, 1);
        QVERIFY(!shown);
        answer = QString::fromStdString(temp.prefix() + "src/");
        QCOMPARE(runInstallerWindow(*app, {"taloset"}, program, options), 0);
        QCOMPARE(asked, 2);
        // Two runs but a single box: the cancelled one ended without showing any.
        QCOMPARE(boxes.boxes, std::vector<MessageBoxRequest>{completed()});
        QVERIFY(fs::is_directory(temp.path() / "c/TALORA/DOC"));
        QVERIFY(fs::exists(program));
        qunsetenv("TALORA_DRIVES");
        qunsetenv("TALORA_PROGMAN");
    }

    // A screen reader names every control: the drive and module groups, their
    // entries, the gauge by its figure, the buttons; a box's icon too.
    void everyControlHasAName() {
        Rig rig;
        auto w = rig.window();
        w->show();
        QStringList missing = unnamedControls(*w);
        // The gauge has no caption, so its accessible name is the figure it shows and must follow
        // each change of progress.
        QCOMPARE(w->Jauge->accessibleName(), QStringLiteral("0%"));
        w->Jauge->setProgress(42);
        QCOMPARE(w->Jauge->accessibleName(), QStringLiteral("42%"));
        const auto box = makeInstallerBox({BoxIcon::Information, "Installation", "Fin."}, w.get());
        box->show();
        // Both windows add to the same list, so a failure names every control found wanting at
        // once.
        missing << unnamedControls(*box);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // The tree a screen reader walks: a frame of "TALOSET" whose gauge is a
    // progress bar that says its value as it moves.
    void theGaugeIsAProgressBarWithItsValue() {
        // This name was given by exposeProgram in initTestCase, before any window existed.
        QCOMPARE(QAccessible::queryAccessibleInterface(qApp)->text(QAccessible::Name),
                 QStringLiteral("TALOSET"));
        Rig rig;
        auto w = rig.window();
        w->show();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.get());
        QCOMPARE(window->role(), QAccessible::Window);
        // The interface belongs to Qt's accessibility cache and must not be deleted here. One
        // pointer serves the whole loop, so each value is read live from the widget.
        QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(w->Jauge);
        QCOMPARE(gauge->role(), QAccessible::ProgressBar);
        QVERIFY(gauge->valueInterface());
        for (const int value : {0, 42, 100}) {
            w->Jauge->setProgress(value);
            QCOMPARE(gauge->valueInterface()->currentValue().toInt(), value);
            QCOMPARE(gauge->text(QAccessible::Value), QString::number(value) + QLatin1Char('%'));
        }
        QCOMPARE(gauge->valueInterface()->maximumValue().toInt(), 100);
        const QStringList silent = silentElements(*w);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
    }

    // The uninstall's question: "Oui" and "Non", "Non" the default and
    // Escape's; only "Oui" goes on.
    void questionBox() {
        QtInstallerBoxes boxes;
        // The request carries no icon, yet the box must show the question mark: ask() sets it
        // itself, whereas makeInstallerBox turns BoxIcon::None into no icon.
        const MessageBoxRequest question{BoxIcon::None, "Désinstaller TALORA",
                                         "Désinstaller TALORA de /home/ana/TALORA ?", "Détail."};
        struct Case {
            const char* press; // nullptr: closed with Escape
            bool agreed;
        };
        for (const Case& c : {Case{"&Oui", true}, Case{"&Non", false}, Case{nullptr, false}}) {
            QStringList buttons;
            boxes.setAnswer([&](QMessageBox& box) {
                QCOMPARE(box.icon(), QMessageBox::Question);
                QCOMPARE(box.windowTitle(), QStringLiteral("Désinstaller TALORA"));
                QCOMPARE(box.text(), QStringLiteral("Désinstaller TALORA de /home/ana/TALORA ?"));
                QCOMPARE(box.defaultButton()->text(), QStringLiteral("&Non"));
                // With one button serving both, Enter pressed at once and Escape both refuse, so
                // removing the program takes a deliberate "Oui".
                QCOMPARE(box.escapeButton(), box.defaultButton());
                for (QAbstractButton* b : box.buttons()) {
                    if (box.buttonRole(b) != QMessageBox::ActionRole) {
                        buttons << b->text();
                        // The loop goes on after the click, so both names are gathered whichever
                        // button is pressed. For the same reason Escape is sent only after the
                        // loop.
                        if (c.press != nullptr && b->text() == QString::fromUtf8(c.press)) {
                            b->click();
                        }
                    }
                }
                if (c.press == nullptr) {
                    QTest::keyClick(&box, Qt::Key_Escape);
                }
            });
            QCOMPARE(boxes.ask(question), c.agreed);
            // The order of the buttons in a box depends on the platform's style, so they are
            // sorted before the comparison.
            buttons.sort();
            QCOMPARE(buttons, (QStringList{QStringLiteral("&Non"), QStringLiteral("&Oui")}));
        }
    }
};

// In a test built with Qt Widgets the generated main creates a QApplication, which the
// qobject_casts above count on. The .moc file has to be included here because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_MAIN(InstallerWindowTest)
#include "installer_window_test.moc"
