// Writes the built-in sample deck as a compound file: generate_sample OUTPUT.ppt
#include <cstdio>
#include <cstring>
#include <string>

#include "samples/sample_deck.h"

int main(int argc, char **argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: %s OUTPUT.ppt\n"
                     "Writes the built-in sample presentation (four slides, two notes pages) to OUTPUT.ppt.\n",
                     argv[0]);
        return argc == 2 ? 0 : 1;
    }
    const dzfx::Built built = SampleDeck().Build();
    std::string error;
    if (!dzfx::WriteCompoundFile(dzfx::Arrange(built), argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
