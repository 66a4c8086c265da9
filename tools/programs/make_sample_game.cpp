// Writes the sample game's data files into the directory given.
#include <cstdio>

#include "tools/samplegame.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_sample_game <directory>\n", stderr);
        return 2;
    }
    if (!tools::writeSampleGame(argv[1])) {
        std::fprintf(stderr, "make_sample_game: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
