// The floor under an empty class's `talovue --summary`: a program that makes
// a QCoreApplication and ends.
#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    return 0;
}
