#pragma once
// TALOVUE's start-up as a window program: the wheel probe and a fresh review
// state, the application title, the main window's tool bar, the
// one-copy-per-desktop test, the maximized main window; once its first frame
// is on the screen, its view panel and the other three windows in their
// order, then the About box over it.

#include "about_box.h"
#include "answer_chooser.h"
#include "french_qt.h"
#include "main_window.h"
#include "results_dialog.h"

#include <QApplication>
#include <QTranslator>

#include <functional>
#include <memory>

namespace talora {

// Everything the window program holds for its whole run, in the order it is made.
struct TalovueProgram {
    explicit TalovueProgram(MessageBoxes& boxes);

    ReviewState state;
    HostFileSystem files;
    ReviewContext context;
    std::unique_ptr<TE_FMAIN> E_FMAIN;
    std::unique_ptr<TListe_REP> Liste_REP;
    std::unique_ptr<TE_Result> E_Result;
    std::unique_ptr<TAboutBox> AboutBox;
};

struct StartupOptions {
    // The boxes of the program; the Qt boxes when not given.
    MessageBoxes* boxes = nullptr;
    // The program whose one copy per desktop is kept ("talovue").
    std::string instanceName = "talovue";
    // The printer of the print button and the correction runs ("--printer").
    std::string printer = "default";
    // The file given on the command line (a questionnaire or an answer
    // file, a host path), opened once the About box is closed; empty: none.
    std::string startFile;
    // Runs once the four windows exist, after the one-copy test and the main
    // window's first frame, before the About box: the place for a test to
    // preset answers.
    std::function<void(TalovueProgram&)> prepare;
};

inline constexpr int RefusedSecondCopy = 1;

// Runs the window program in the given application; returns the exit status
// (RefusedSecondCopy when another copy runs on this desktop).
int runTalovueWindow(QApplication& application, const StartupOptions& options = {});

} // namespace talora
