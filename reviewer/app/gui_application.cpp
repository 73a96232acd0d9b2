#include "headless.h"

#include "screen_guard.h"

#include <QGuiApplication>

#include <cstdio>
#include <optional>

namespace talora {

namespace {
// Headless runs keep standard error for their own "Caption: text" lines: Qt's
// note about a missing runtime folder is no news to the user.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || message.startsWith(QLatin1String("QStandardPaths:"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

int runWithGuiApplication(int argc, char** argv, const std::function<int()>& command) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(quietHandler);
    std::optional<ScreenGuard> guard;
    guard.emplace("talovue", TalovueHeadlessHint);
    QGuiApplication app(argc, argv);
    guard.reset();
    return command();
}

} // namespace talora
