#pragma once
// The save-file dialog of the class export, behind a small interface so that
// tests preset the file the user names.

#include "open_dialog.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace talora {

struct SaveDialogSettings {
    QString title;
    QString nameFilter;    // "Classeur (*.xlsx)"
    QString defaultSuffix; // added when the user types none: "xlsx"
    QString folder;        // where the dialog opens
    QString fileName;      // proposed name, no folder
    friend bool operator==(const SaveDialogSettings&, const SaveDialogSettings&) = default;
};

// The user's documents folder (the home folder when the desktop names none).
QString documentsFolder();

class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The full name the user chose (the dialog has asked before replacing an
    // existing file), or nullopt when cancelled.
    virtual std::optional<std::string> run(QWidget* parent, const SaveDialogSettings& settings) = 0;
};

class QtSaveFileDialog final : public SaveFileDialog {
public:
    std::optional<std::string> run(QWidget* parent, const SaveDialogSettings& settings) override;
};

// Test seam: answers from a queue (PresetFileNames) and records the settings
// of every run.
class PresetSaveFileDialog final : public SaveFileDialog {
public:
    void setNextFileName(std::optional<std::string> name) { answers_.push(std::move(name)); }
    std::optional<std::string> run(QWidget* parent, const SaveDialogSettings& settings) override;
    std::vector<SaveDialogSettings> runs;

private:
    PresetFileNames answers_;
};

} // namespace talora
