// The metafile benchmark: every WMF, EMF and PICT file given (as `ppt97 pictures` writes
// them) decoded and drawn into a page-sized picture of 960 x 720 pixels, and again into a
// PDF page, each several times; prints the time per picture for each format of page.
//   dz_metafile_bench [--rounds N] FILE...
#include <cairo-pdf.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/render/render.h"

namespace {

cairo_status_t Discard(void *, const unsigned char *, unsigned int) { return CAIRO_STATUS_SUCCESS; }

double DrawAll(const std::vector<std::vector<uint8_t>> &pictures, bool pdf, size_t *drawn) {
    const auto start = std::chrono::steady_clock::now();
    *drawn = 0;
    for (const std::vector<uint8_t> &bytes : pictures) {
        cairo_surface_t *s = pdf ? cairo_pdf_surface_create_for_stream(Discard, nullptr, 720, 540)
                                 : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 960, 720);
        cairo_t *cr = cairo_create(s);
        DecodedPicture pic;
        PictureDecode(bytes, PictureSniff(bytes, false), &pic);
        if (pic.drawUnit) {
            cairo_scale(cr, pdf ? 720 : 960, pdf ? 540 : 720);
            pic.drawUnit(cr, nullptr);
            ++*drawn;
        }
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 3;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "dz_metafile_bench: cannot read %s\n", argv[i]);
            return 2;
        }
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "usage: dz_metafile_bench [--rounds N] FILE...\n");
        return 2;
    }
    for (bool pdf : {false, true}) {
        double best = 1e30;
        size_t drawn = 0;
        for (int r = 0; r < rounds; ++r) best = std::min(best, DrawAll(pictures, pdf, &drawn));
        std::printf("%s: %zu pictures, %zu drawn, %.2f ms in all, %.3f ms per picture\n",
                    pdf ? "pdf" : "png", pictures.size(), drawn, best * 1000,
                    best * 1000 / static_cast<double>(pictures.size()));
    }
    return 0;
}
