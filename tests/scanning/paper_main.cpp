// The paper tests' main: the sheets are drawn with fonts, which needs a
// QGuiApplication (offscreen); the locale comes from the environment, as in
// the programs.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
