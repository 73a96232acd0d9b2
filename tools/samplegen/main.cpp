// Writes the sample class: talora-samplegen FOLDER
#include "sample_class.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : talora-samplegen DOSSIER\n");
        return 2;
    }
    // A folder that cannot be created or written ends as a message and status 1; a wrong argument
    // count gives 2.
    try {
        talora::samples::writeSampleClass(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talora-samplegen : %s\n", e.what());
        return 1;
    }
    return 0;
}
