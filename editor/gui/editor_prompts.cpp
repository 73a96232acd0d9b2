/*
 * Puts each message, question and file choice to the user through a Qt dialog that blocks the
 * caller until it is answered, and lives no longer than the call. The progress dialog differs: it
 * is kept in progress_ from the first report to progressDone(), so that successive reports move
 * one bar.
 */
#include "editor_prompts.h"

#include "ansi.h"
#include "talora_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace talora::editor {

// Defaulted here, where QProgressDialog is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
QtEditorPrompts::QtEditorPrompts() = default;
QtEditorPrompts::~QtEditorPrompts() = default;

void QtEditorPrompts::inform(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    // Plain text, or Qt would guess from the content and could render a "<" in a message as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtEditorPrompts::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Erreur"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtEditorPrompts::confirm(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
    // "Non" takes both Enter and Escape, so a hasty key or a closed box gives false.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<std::string> QtEditorPrompts::openFile(QWidget* parent, const QString& title,
                                                     const QString& folder, const QString& filter) {
    const QString chosen = QFileDialog::getOpenFileName(parent, title, folder, filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

std::optional<std::string> QtEditorPrompts::saveFile(QWidget* parent, const QString& title,
                                                     const QString& proposed,
                                                     const QString& filter) {
    const QString chosen = QFileDialog::getSaveFileName(parent, title, proposed, filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.toStdString();
}

bool QtEditorPrompts::progress(QWidget* parent, const QString& title, int permille) {
    if (!progress_) {
        progress_ =
            std::make_unique<QProgressDialog>(title, QStringLiteral("&Annuler"), 0, 1000, parent);
        progress_->setWindowTitle(title);
        progress_->setWindowModality(Qt::WindowModal);
        // A task done within 400 ms shows no dialog.
        progress_->setMinimumDuration(400);
        // Otherwise the dialog would reset and hide itself on reaching 1000; here it stays until
        // progressDone().
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
    }
    progress_->setValue(permille);
    // Handles waiting events for up to 50 ms, so that a click on "&Annuler" is seen by the test
    // below.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return progress_->wasCanceled();
}

// The next progress() call builds a new dialog, with its own title and not cancelled.
void QtEditorPrompts::progressDone() {
    progress_.reset();
}

QString taloraFolder() {
    return QString::fromStdString(dialogStartFolder());
}

} // namespace talora::editor
