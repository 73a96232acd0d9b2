/*
 * Swaps Qt's message handler while a guard lives. The constructor builds the text ahead and keeps
 * it in file-level state, since the handler receives no object; a fatal message prints it and ends
 * the process. Other messages pass to the earlier handler, except the platform's own, and the
 * destructor restores that handler and clears the state.
 */
#include "screen_guard.h"

#include "exit_status.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace talora {
namespace {

// One guard at a time: the handler is a plain function.
std::optional<std::string> activeMessage;
QtMessageHandler previousHandler = nullptr;

// write may take only part of the text, so the loop resumes after the bytes sent; an error ends
// it.
void writeAll(const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n <= 0) {
            return;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && activeMessage) {
        // The application object could not be made: nothing of Qt is left
        // to clean up, and returning would abort.
        writeAll(*activeMessage);
        // _Exit runs no destructors or atexit handlers; the message is already out, since writeAll
        // bypasses stdio.
        std::_Exit(exitstatus::Failed);
    }
    const char* category = context.category != nullptr ? context.category : "";
    // A prefix test: "qt.qpa.xcb" is dropped, "qt.gui" passes on.
    if (std::strncmp(category, "qt.qpa", 6) == 0) {
        return; // "could not connect to display" and its like, in English
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

} // namespace

std::string namedDisplay() {
    // With both set, only WAYLAND_DISPLAY is named; an empty value counts as unset.
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return std::string(name) + "=" + value;
        }
    }
    return {};
}

std::string ScreenGuard::messageFor(const std::string& program, const std::string& headlessHint) {
    const std::string display = namedDisplay();
    std::string text = program + " : impossible d'ouvrir l'écran" +
                       (display.empty() ? std::string() : " (" + display + ")") +
                       " : la fenêtre ne peut pas s'afficher.\n";
    text += headlessHint;
    if (!headlessHint.empty() && headlessHint.back() != '\n') {
        text += '\n';
    }
    return text;
}

ScreenGuard::ScreenGuard(std::string program, std::string headlessHint)
    : previous_(qInstallMessageHandler(guardHandler)) {
    previousHandler = previous_;
    activeMessage = messageFor(program, headlessHint);
}

ScreenGuard::~ScreenGuard() {
    qInstallMessageHandler(previous_);
    activeMessage.reset();
    previousHandler = nullptr;
}

} // namespace talora
