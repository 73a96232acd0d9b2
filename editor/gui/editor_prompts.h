#pragma once
// Every modal thing the editor's window asks: messages, a yes-or-no
// question, the open and save dialogs. The window uses the Qt ones; a test
// presets the answers instead of letting a dialog wait.

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProgressDialog;
class QWidget;

namespace talora::editor {

class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    virtual void inform(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    // True for "Oui".
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // A host path (UTF-8), or nullopt when cancelled.
    virtual std::optional<std::string> openFile(QWidget* parent, const QString& title,
                                                const QString& folder, const QString& filter) = 0;
    virtual std::optional<std::string> saveFile(QWidget* parent, const QString& title,
                                                const QString& proposed, const QString& filter) = 0;
    // A long task's progress bar with its "Annuler" button, called now and
    // then while the task runs on another thread (permille from 0 to 1000);
    // true when the user cancelled. progressDone() closes it.
    virtual bool progress(QWidget* parent, const QString& title, int permille) = 0;
    virtual void progressDone() = 0;
};

class QtEditorPrompts final : public EditorPrompts {
public:
    QtEditorPrompts();
    ~QtEditorPrompts() override;
    void inform(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<std::string> openFile(QWidget* parent, const QString& title,
                                        const QString& folder, const QString& filter) override;
    std::optional<std::string> saveFile(QWidget* parent, const QString& title,
                                        const QString& proposed, const QString& filter) override;
    bool progress(QWidget* parent, const QString& title, int permille) override;
    void progressDone() override;

private:
    std::unique_ptr<QProgressDialog> progress_;
};

// Test seam: answers from queues (a question with no answer left is "Non", a
// dialog with none is cancelled); records what was asked.
class PresetEditorPrompts final : public EditorPrompts {
public:
    void inform(QWidget*, const QString& title, const QString& text) override {
        said.push_back(title + QStringLiteral(": ") + text);
    }
    void error(QWidget*, const QString& text) override {
        said.push_back(QStringLiteral("Erreur: ") + text);
    }
    bool confirm(QWidget*, const QString& title, const QString& text) override {
        asked.push_back(title + QStringLiteral(": ") + text);
        if (answers.empty()) {
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    std::optional<std::string> openFile(QWidget*, const QString&, const QString& folder,
                                        const QString&) override {
        folders.push_back(folder);
        return next();
    }
    std::optional<std::string> saveFile(QWidget*, const QString&, const QString& proposed,
                                        const QString&) override {
        folders.push_back(proposed);
        return next();
    }
    bool progress(QWidget*, const QString&, int permille) override {
        progressShown.push_back(permille);
        return cancelProgress;
    }
    void progressDone() override { ++progressClosed; }

    std::deque<bool> answers;
    std::deque<std::optional<std::string>> files;
    std::vector<QString> said, asked, folders;
    std::vector<int> progressShown;
    int progressClosed = 0;
    bool cancelProgress = false; // the progress bar's "Annuler" is pressed

private:
    std::optional<std::string> next() {
        if (files.empty()) {
            return std::nullopt;
        }
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

// The open dialog's first folder: C:\TALORA through the drive map, where the
// installer lays the product down and TALOVUE looks first; the home folder
// when that drive or folder does not exist.
QString taloraFolder();

} // namespace talora::editor
