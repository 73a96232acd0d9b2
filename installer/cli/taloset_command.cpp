/*
 * Carries out TALOSET's work without the installer window, for an install or an uninstall. The two
 * static tests read the raw arguments before a Qt application exists, so that the caller can
 * choose between windows and the command line; run then parses the same arguments in full. It
 * refuses bad ones with a usage message before the installer is built, then gathers the services
 * the installer needs (messages, progress, diskette prompts, drives, menu) and turns its outcome
 * into an exit status. Messages and remarks go to the error stream, help and version to the output
 * stream.
 */
#include "taloset_command.h"

#include "stream_boxes.h"

#include "ansi.h"
#include "install_record.h"
#include "installer.h"
#include "installer_progman.h"
#include "interruption.h"

#include "exit_status.h"
#include "french_parser.h"

#include <QCommandLineParser>

#include <algorithm>
#include <chrono>
#include <istream>
#include <ostream>
#include <poll.h>
#include <string>
#include <thread>

namespace talora {
namespace {

// Fills the cursor service the installer asks for; a command line has no pointer to change.
class NoCursor final : public ScreenCursor {
public:
    void set(CursorShape) override {}
};

// Writes one line per report, and only when the error stream is a terminal, so redirected output
// holds no progress lines.
class StreamProgress final : public ProgressBar {
public:
    StreamProgress(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
    void show(int percent) override {
        if (terminal_) {
            err_ << "Progression : " << percent << " %\n" << std::flush;
        }
    }

private:
    std::ostream& err_;
    bool terminal_;
};

// Stands in for the person at the diskette prompts. While someone answers, Enter sets the pace;
// with --yes, or once the input has ended, byItself_ is true and a pause sets it instead. askable_
// is fixed at construction, so canAsk still says true after the input ends in the middle of a run.
class TerminalDisketteClock final : public DisketteClock {
public:
    // The descriptor must belong to the same input as the stream, because one is polled and the
    // other read. A negative descriptor turns polling off and leaves only the blocking getline.
    TerminalDisketteClock(std::istream& in, int inDescriptor, bool answerByItself,
                          std::function<void()> sleep)
        : in_(in), fd_(inDescriptor), byItself_(answerByItself), askable_(!answerByItself),
          sleep_(std::move(sleep)) {}

    // With --yes nobody is there to insert a diskette.
    [[nodiscard]] bool canAsk() const override { return askable_; }

    // Waits for a line of input and drops its text. The stream's own buffer is looked at first:
    // characters already taken from the descriptor no longer show in poll, and waiting for them
    // there would hang although a line is ready.
    void afterPrompt() override {
        if (byItself_) {
            return;
        }
        // A signal that comes just before a blocking read would not end it:
        // the input is watched in short turns, the interruption between them.
        while (fd_ >= 0 && in_.rdbuf()->in_avail() <= 0) {
            // Leaves without reading a line and without setting byItself_, since an interruption
            // does not mean that the input has ended.
            if (interruptRequested()) {
                return;
            }
            pollfd watched{fd_, POLLIN, 0};
            // poll gives 0 after 200 ms without input, which goes round again, and -1 when a
            // signal cuts it short. The second test sends that last case back to the top of the
            // loop, where the interruption returns, instead of on to a getline that would block.
            if (::poll(&watched, 1, 200) != 0 && !interruptRequested()) {
                break; // something to read, its end, or an error: getline tells
            }
        }
        std::string line;
        // Fails only when nothing at all could be read: a last line without a line end still
        // counts as an answer.
        if (!std::getline(in_, line)) {
            byItself_ = true; // nobody left to press Enter
        }
    }
    // Once nobody answers, afterPrompt returns at once, and without this pause repeated tries
    // would follow each other with no wait.
    void beforeRepeat() override {
        if (byItself_) {
            sleep_();
        }
    }

private:
    std::istream& in_;
    int fd_;
    bool byItself_;
    bool askable_;
    std::function<void()> sleep_;
};

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

// sleepOneSecond can be replaced, as a test does to count the naps, but this must happen before
// run, which copies it into the diskette clock. The streams are used during run and must outlive
// it.
TalosetCommand::TalosetCommand(Streams streams, std::string programFile)
    : sleepOneSecond([] { std::this_thread::sleep_for(std::chrono::seconds(1)); }),
      streams_(streams), programFile_(std::move(programFile)) {}

bool TalosetCommand::wantsHeadless(const QStringList& arguments) {
    // What QApplication takes for itself, with one dash or two, and whether
    // the next argument is its value.
    struct WindowOption {
        const char* name;
        bool takesValue;
    };
    // takesValue matters when a value itself starts with a dash: in "-geometry -0-0" the second
    // argument would otherwise pass for an unknown option and rule the window out.
    static constexpr WindowOption windowOptions[] = {
        {"platform", true},
        {"platformpluginpath", true},
        {"platformtheme", true},
        {"plugin", true},
        {"qwindowgeometry", true},
        {"qwindowicon", true},
        {"qwindowtitle", true},
        {"reverse", false},
        {"session", true},
        {"display", true},
        {"geometry", true},
        {"style", true},
        {"stylesheet", true},
        {"widgetcount", true},
        {"nograb", false},
        {"dograb", false},
        {"qmljsdebugger", true},
        {"title", true},
        {"name", true},
        {"icon", true},
        {"visual", true},
        {"ncols", true},
        {"cmap", false},
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // What follows "--" is positional, whatever it looks like.
        if (a == "--") {
            break;
        }
        if (a.size() < 2 || !a.startsWith('-')) {
            continue;
        }
        // One dash or two, with or without a value, give the same name: "-style" and
        // "--style=fusion" both become "style".
        const QString name = a.mid(a.startsWith("--") ? 2 : 1).section('=', 0, 0);
        const auto* option =
            std::find_if(std::begin(windowOptions), std::end(windowOptions),
                         [&name](const WindowOption& o) { return name == QLatin1String(o.name); });
        if (option == std::end(windowOptions)) {
            return true;
        }
        // The option's value is the next argument, never an option of ours.
        if (option->takesValue && !a.contains('=')) {
            ++i;
        }
    }
    return false;
}

// Looks only at what stands between the program name and "--". With "--" at index 3 the length is
// 2, which keeps arguments 1 and 2; without it, -1 keeps all the rest. Both options must be spelt
// in full.
bool TalosetCommand::wantsUninstallWindows(const QStringList& arguments) {
    const QStringList options =
        arguments.mid(1, arguments.indexOf("--") < 0 ? -1 : arguments.indexOf("--") - 1);
    return options.contains("--uninstall") && options.contains("--window");
}

// The order of the checks decides which message a wrong command line gets: syntax, repeated
// options, help and version, then source, options, drive and menu. Each refusal returns before the
// installer exists.
int TalosetCommand::run(const QStringList& arguments) {
    std::ostream& err = streams_.err;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Installe TALORA dans le dossier TALORA du lecteur choisi, sans fenêtre.");
    const QCommandLineOption help({"h", "help"}, "Affiche cette aide.");
    const QCommandLineOption version({"v", "version"}, "Affiche la version du programme.");
    const QCommandLineOption drive("drive",
                                   "Lecteur de destination (C, ou D à G s'il s'agit d'un "
                                   "disque fixe).",
                                   "X");
    const QCommandLineOption install("install",
                                     "Ce qu'il faut installer : « full » (tous les modules, "
                                     "d'après TALOSET.INF) ou « runtime » (le module "
                                     "d'exécution seul).",
                                     "full|runtime");
    const QCommandLineOption yes("yes", "Répond seul : sans personne pour insérer une disquette, "
                                        "une disquette qui n'est pas là (ni dans DISK2 ... à "
                                        "côté de DISK1) arrête l'installation.");
    const QCommandLineOption unchecked("unchecked",
                                       "Installe sans la remarque d'un jeu de disquettes sans "
                                       "liste TALOSET.SUM (qui ne peut pas être vérifié).");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(drive);
    parser.addOption(install);
    parser.addOption(yes);
    parser.addOption(unchecked);
    const QCommandLineOption uninstall(
        "uninstall", "Désinstalle TALORA du lecteur --drive (C par défaut) : retire ce que les "
                     "installations y ont écrit ; les fichiers créés ou modifiés depuis restent.");
    parser.addOption(uninstall);
    const QCommandLineOption window(
        "window", "Avec --uninstall : demande confirmation dans une fenêtre et y montre le "
                  "résultat (l'entrée « Désinstaller » du menu).");
    parser.addOption(window);
    parser.addPositionalArgument("SOURCE", "Dossier des disquettes d'installation (par exemple "
                                           "A:\\ ou /media/disquette/).");
    const auto usage = [&](const std::string& message) {
        err << "taloset : " << message << "\n"
            << "Usage : taloset SOURCE --drive X --install full|runtime [--yes] [--unchecked]\n"
            << "        taloset --uninstall [--drive X] [--window]\n"
            << "Voir « taloset --help ».\n";
        return exitstatus::UsageError;
    };
    // parse only records an error, where process would print its own message and end the program;
    // the text and the status stay in our hands.
    if (!parser.parse(arguments)) {
        return usage(utf8(frenchParseError(parser, arguments)) + ".");
    }
    // Qt's parser accepts a repeated option and value() gives the last one, so the repeat is
    // refused here. This comes before help: "-h --help" is an error.
    if (const QString twice = repeatedOptionError(
            parser, {help, version, drive, install, yes, unchecked, uninstall, window});
        !twice.isEmpty()) {
        return usage(utf8(twice) + ".");
    }
    // Comes before the source is asked for, so that help needs no other argument.
    if (parser.isSet(help)) {
        streams_.out << utf8(frenchHelpText(parser, QStringLiteral("taloset")));
        return exitstatus::Ok;
    }
    if (parser.isSet(version)) {
        streams_.out << "TALOSET " << TALORA_VERSION << "\n";
        return exitstatus::Ok;
    }
    const QStringList positional = parser.positionalArguments();
    const bool uninstalling = parser.isSet(uninstall);
    if (uninstalling && positional.size() <= 1 && !parser.isSet(install)) {
        // The source folder, when given (INSTALLE gives it), is not needed.
    } else if (positional.size() != 1) {
        return usage(positional.isEmpty() ? "il faut indiquer le dossier source."
                                          : "un seul dossier source est attendu.");
    }
    const auto source = utf8ToAnsi(positional.isEmpty() ? std::string() : utf8(positional.front()));
    if (!source) {
        return usage("le dossier source contient des caractères que l'installation ne peut pas "
                     "représenter.");
    }
    // The limit applies to the converted bytes, not to the UTF-8 the argument came in.
    if (!fitsShortString(*source)) {
        return usage("le dossier source est trop long (255 octets au plus).");
    }
    if (parser.isSet(window) && !uninstalling) {
        return usage("--window ne va qu'avec --uninstall.");
    }
    const QString kind = parser.value(install);
    if (!uninstalling && (!parser.isSet(install) || (kind != "full" && kind != "runtime"))) {
        return usage("--install attend « full » ou « runtime ».");
    }
    // Only an uninstall falls back to C. An install without --drive gets an empty text here, which
    // the next test refuses. "c" becomes "C".
    const QString letterText =
        parser.isSet(drive) || !uninstalling ? parser.value(drive).toUpper() : QStringLiteral("C");
    // The size is tested before the first character is read, as the text may be empty. The range A
    // to Z also ensures that the letter fits the char it is narrowed to below.
    if ((!parser.isSet(drive) && !uninstalling) || letterText.size() != 1 || letterText[0] < 'A' ||
        letterText[0] > 'Z') {
        return usage("--drive attend une lettre de lecteur, par exemple C.");
    }

    auto parsedMap = DriveMap::fromProcessEnvironment();
    if (!parsedMap.map) {
        err << parsedMap.error << "\n";
        return exitstatus::UsageError;
    }
    HostDrives drives(std::move(*parsedMap.map));
    const char letter = static_cast<char>(letterText[0].unicode());
    // A valid letter is not enough: the drive must be among those offered on this machine, for an
    // uninstall as well. The refusal lists them, for instance "C, D".
    const auto offered = offeredDrives(drives);
    if (std::find(offered.begin(), offered.end(), letter) == offered.end()) {
        std::string list;
        for (const char c : offered) {
            list += list.empty() ? "" : ", ";
            list += c;
        }
        return usage(std::string("le lecteur ") + letter +
                     ": n'est pas proposé (lecteurs proposés : " + list + ").");
    }
    auto progman = installerProgman(drives);
    if (!progman.error.empty()) {
        err << progman.error << "\n";
        return exitstatus::UsageError;
    }

    StreamBoxes streamBoxes(err);
    // Without boxes from the caller, --window is accepted but the messages go to the error stream,
    // as happens when the program finds no display.
    const bool windowed = uninstalling && parser.isSet(window) && uninstallWindows.boxes != nullptr;
    MessageBoxes& boxes = windowed ? *uninstallWindows.boxes : streamBoxes;
    NoCursor cursor;
    StreamProgress progress(err, streams_.errIsTerminal);
    TerminalDisketteClock clock(streams_.in, streams_.inDescriptor, parser.isSet(yes),
                                sleepOneSecond);
    MspackLz lz;
    ProgmanConversation conversation(std::move(progman.service));
    HostInstallerFiles files;
    // The values go by position. The objects named here are declared before the installer, so they
    // are destroyed after it.
    InstallerServices services{boxes,
                               cursor,
                               progress,
                               clock,
                               drives,
                               lz,
                               conversation,
                               files,
                               programFile_,
                               {},
                               isInstalledProgram(programFile_),
                               parser.isSet(unchecked),
                               [&err](const std::string& note) {
                                   err << "Remarque : " << note << '\n' << std::flush;
                               }};
    openProgramManagerConversation(conversation);
    Installer installer(services, ShortString(*source));
    if (uninstalling) {
        if (windowed && uninstallWindows.confirm) {
            const std::string folder =
                std::string(1, letter) + ":\\" + std::string(installer_text::InstallFolder);
            const auto host = drives.hostPath(folder);
            // Nothing recorded there: the uninstall's own error says so.
            const bool recorded = host && InstallRecord::read(*host);
            const MessageBoxRequest question{
                BoxIcon::None, "Désinstaller TALORA",
                // A no-break space keeps the "?" with the folder's name.
                "Désinstaller TALORA de " + (host ? *host : folder) + "\u00A0?",
                "Les programmes, la classe d'exemple et les entrées du menu que l'installation a "
                "écrits sont retirés ; les fichiers créés ou modifiés depuis (copies des élèves, "
                "questionnaires modifiés) restent."};
            // A refusal ends with success, since leaving everything in place is what was chosen.
            // Without a record the question is skipped.
            if (recorded && !uninstallWindows.confirm(question)) {
                return exitstatus::Ok; // nothing asked for, nothing done
            }
        }
        return installer.Uninstall(letter) == InstallOutcome::Completed ? exitstatus::Ok
                                                                        : exitstatus::Failed;
    }
    // The second argument is 0 for full and 1 for runtime; the check on --install above has
    // already ruled out other values.
    const auto outcome = installer.Button1Click(letter, kind == "full" ? 0 : 1);
    return outcome == InstallOutcome::Completed ? exitstatus::Ok : exitstatus::Failed;
}

} // namespace talora
