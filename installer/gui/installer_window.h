#pragma once
// The installer's window, form I_FMAIN (caption « Installation »): the target
// drive, the kind of installation, the gauge and the two buttons. The start
// button runs the engine's start handler; the window is closed at its end
// whatever the outcome, and the program file is then deleted.

#include "gauge.h"
#include "installer.h"
#include "radio_group.h"

#include <QPushButton>
#include <QWidget>

#include <optional>
#include <string>

namespace talora {

class TI_FMAIN final : public QWidget {
    Q_OBJECT
public:
    // What the window runs on. References must outlive the window.
    struct Parts {
        MessageBoxes& boxes;
        DriveSystem& drives;
        LzLibrary& lz;
        InstallerFiles& files;
        // `DDECV`: the conversation with the program menu; the window opens it.
        DdeConversation& DDECV;
        // The running installer's program file (host path).
        std::string programFile;
        // The system's installed copy rather than the medium's (see
        // InstallerServices).
        bool installedProgram = false;
    };

    // sourceFolder: the first command-line argument (ANSI), unchanged.
    TI_FMAIN(Parts parts, ShortString sourceFolder, QWidget* parent = nullptr);
    ~TI_FMAIN() override;
    TI_FMAIN(const TI_FMAIN&) = delete;
    TI_FMAIN& operator=(const TI_FMAIN&) = delete;

    RadioGroup* RG2; // « sur le disque »: C, then each fixed disk of D to G
    RadioGroup* RG1; // « Installation »: « de tous les modules », « du module d'exécution »
    Gauge* Jauge;    // the installation's progress, in red
    QPushButton* Button1; // « &Débuter »: installs, then the window closes
    QPushButton* Button2; // « &Annuler »: closes the window, nothing installed

    [[nodiscard]] const Installer& installer() const { return installer_; }
    // The outcome of the start button; empty before it is pressed.
    [[nodiscard]] std::optional<InstallOutcome> outcome() const { return outcome_; }

    // `Button1Click`, `Button2Click`: the two buttons' handlers.
    void Button1Click();
    void Button2Click();

private:
    class JaugeBar;
    class Cursor;

    // `FormCreate`: each of D to G that is a fixed disk joins « C » in RG2.
    void FormCreate();

    Parts parts_;
    std::unique_ptr<JaugeBar> gauge_;
    std::unique_ptr<Cursor> cursor_;
    DisketteClock clock_; // the prompt's box is modal: nothing to pace
    InstallerServices services_;
    Installer installer_;
    std::optional<InstallOutcome> outcome_;
    bool running_ = false;
};

} // namespace talora
