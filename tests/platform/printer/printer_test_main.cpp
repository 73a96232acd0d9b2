// The Qt backends draw through QPainter, which needs a QGuiApplication.

#include "temp_folder.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // No test may reach a real print server: the default backend is checked
    // against a server that does not exist.
    setenv("CUPS_SERVER", "/nonexistent/talora-test/cups.sock", 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Nothing of the user's (print options, font caches) is read or written.
    const talora::testing::TempFolder home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
