// The Qt backends draw through QPainter, which needs a QGuiApplication.

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // No test may reach a real print server: the default backend is checked
    // against a server that does not exist.
    setenv("CUPS_SERVER", "/nonexistent/talora-test/cups.sock", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
