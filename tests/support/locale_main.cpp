// The core tests' main. It takes the locale from the environment as the
// programs do (Qt's application object calls setlocale(LC_ALL, "")), so that
// a run under LC_ALL=fr_FR.UTF-8 sees what a French desktop sees. A locale
// that the machine does not have is an error, never a silent run in C.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (std::setlocale(LC_ALL, "") == nullptr) {
        const char* wanted = std::getenv("LC_ALL");
        std::fprintf(
            stderr, "La locale %s n'existe pas sur cette machine (scripts/make-locales la crée).\n",
            wanted ? wanted : "demandée");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
