// Writes the built-in sample deck as a compound file: generate_sample [--geometry] OUTPUT.ppt
#include <cstdio>
#include <cstring>
#include <string>

#include "samples/geometry_deck.h"
#include "samples/sample_deck.h"

// Picks one of two built-in decks from the command line, builds it in memory, arranges it and
// writes it as a compound file to the path in the last argument. Asking for help exits with 0,
// while wrong usage or a failed write prints to stderr and exits with 1.
int main(int argc, char **argv) {
    const bool geometry = argc == 3 && std::strcmp(argv[1], "--geometry") == 0;
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    // A lone argument that starts with a dash is refused, so a mistyped option or --geometry
    // without a path does not become the output file's name.
    if (help || (argc != 2 && !geometry) || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(help ? stdout : stderr,
                     "usage: %s [--geometry] OUTPUT.ppt\n"
                     "Writes the built-in sample presentation (six slides, two notes pages) to OUTPUT.ppt;\n"
                     "with --geometry, a one-slide deck of freeforms, arcs and curved connectors instead.\n",
                     argv[0]);
        return help ? 0 : 1;
    }
    const dzfx::Built built = geometry ? GeometryDeck().Build() : SampleDeck().Build();
    std::string error;
    if (!dzfx::WriteCompoundFile(dzfx::Arrange(built), argv[argc - 1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
