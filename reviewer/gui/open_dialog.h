#pragma once
// The open-file dialog "OD" of the main window (title « Sélection d'un QCM »,
// the questionnaires *.QCM of C:\TALORA), behind a small interface so that
// tests preset the file the user picks.

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace talora {

struct OpenDialogSettings {
    QString title = QStringLiteral("Sélection d'un QCM");
    QString filter; // "Description|pattern|Description|pattern..."
    QString defaultExtension = QStringLiteral("QCM");
    QString fileName;      // a pattern such as "*.QCM", or the last file chosen
    QString initialFolder; // host folder; empty: the current one
    // Folders offered in the dialog's side bar (the installed sample class);
    // the dialog opens in the first when the initial folder does not exist.
    QStringList places;
    friend bool operator==(const OpenDialogSettings&, const OpenDialogSettings&) = default;
};

// "Questionnaire|*.QCM" as Qt's name filters: "Questionnaire (*.QCM)".
QStringList qtNameFilters(const QString& filter);

class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;
    // Runs the dialog: the chosen file's full name (an existing file in an
    // existing folder), or nullopt when cancelled. A chosen name becomes the
    // dialog's file name for the next run.
    std::optional<std::string> execute(QWidget* parent);

    OpenDialogSettings settings;

protected:
    virtual std::optional<std::string> run(QWidget* parent) = 0;
};

// The desktop's file dialog. It never changes the process's current folder.
class QtOpenFileDialog final : public OpenFileDialog {
protected:
    std::optional<std::string> run(QWidget* parent) override;
};

// The answers of a test seam's file dialog, in turn: a name, or nullopt for
// Cancel; Cancel once none is left.
class PresetFileNames {
public:
    void push(std::optional<std::string> name) { names_.push_back(std::move(name)); }
    std::optional<std::string> next() {
        if (names_.empty()) {
            return std::nullopt;
        }
        auto name = std::move(names_.front());
        names_.pop_front();
        return name;
    }

private:
    std::deque<std::optional<std::string>> names_;
};

// Test seam: answers from a queue (PresetFileNames) and records the settings
// of every run.
class PresetOpenFileDialog final : public OpenFileDialog {
public:
    void setNextFileName(std::optional<std::string> name) { answers_.push(std::move(name)); }
    std::vector<OpenDialogSettings> runs;

protected:
    std::optional<std::string> run(QWidget* parent) override;

private:
    PresetFileNames answers_;
};

} // namespace talora
