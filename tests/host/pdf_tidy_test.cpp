// The PDF mending after Cairo has written a file: every cross-reference entry in use leads to
// its object, no resource dictionary names an entry twice, and nothing else changes; and the
// pictures put in the place of their stand-ins, a picture with transparency with its soft mask.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "host/render/pdf_tidy.h"
#include "host/render/picture_passthrough.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The in-use entries of the cross-reference table that do not lead to "N 0 obj".
int DanglingEntries(const std::string &pdf) {
    const size_t xref = pdf.rfind("\nxref\n");
    if (xref == std::string::npos) return -1;
    size_t at = xref + 6;
    const unsigned long first = std::stoul(pdf.substr(at));
    const size_t space = pdf.find(' ', at);
    const unsigned long count = std::stoul(pdf.substr(space + 1));
    at = pdf.find('\n', at) + 1;
    int dangling = 0;
    for (unsigned long i = 0; i < count; ++i, at += 20) {
        if (pdf[at + 17] != 'n') continue;
        const size_t offset = std::stoul(pdf.substr(at, 10));
        const std::string head = std::to_string(first + i) + " 0 obj";
        if (pdf.compare(offset, head.size(), head) != 0) ++dangling;
    }
    return dangling;
}

// Resource dictionaries (flat ones) that hold the same entry twice.
int RepeatedEntries(const std::string &pdf) {
    int repeated = 0;
    const std::regex dict("/XObject << ([^<>]*)>>");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), dict); it != std::sregex_iterator();
         ++it) {
        const std::string body = (*it)[1];
        const std::regex entry("(/x[0-9]+) [0-9]+ 0 R");
        std::set<std::string> seen;
        for (auto e = std::sregex_iterator(body.begin(), body.end(), entry);
             e != std::sregex_iterator(); ++e)
            if (!seen.insert((*e)[1]).second) ++repeated;
    }
    return repeated;
}

TEST(PdfTidy, LinkAnnotationsAndPicturesShownTwiceLeaveAFileThatChecksClean) {
    const fs::path path = fs::temp_directory_path() / ("dz-pdf-tidy-" + std::to_string(getpid()) + ".pdf");
    cairo_surface_t *pdf = cairo_pdf_surface_create(path.c_str(), 200, 200);
    cairo_surface_t *picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    for (int page = 0; page < 2; ++page) {
        cairo_t *cr = cairo_create(pdf);
        cairo_rectangle(cr, 10, 10, 50, 50);
        cairo_fill(cr);
        // One picture, whole and through a sub-surface, twice each.
        cairo_surface_t *part = cairo_surface_create_for_rectangle(picture, 0, 0, 2, 2);
        for (cairo_surface_t *s : {picture, part, picture, part}) {
            cairo_set_source_surface(cr, s, 80, 80);
            cairo_paint(cr);
        }
        cairo_surface_destroy(part);
        cairo_tag_begin(cr, CAIRO_TAG_LINK, "uri='http://example.org/' rect=[10 10 20 20]");
        cairo_tag_end(cr, CAIRO_TAG_LINK);
        cairo_show_page(cr);
        cairo_destroy(cr);
    }
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    cairo_surface_destroy(picture);

    const std::string before = Slurp(path);
    std::string error;
    ASSERT_TRUE(RenderTidyPdf(path.string(), &error)) << error;
    const std::string after = Slurp(path);
    fs::remove(path);
    EXPECT_EQ(DanglingEntries(after), 0);
    EXPECT_EQ(RepeatedEntries(after), 0);
    // Offsets stay: the file keeps its size, and its link and pictures.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after.find("/URI (http://example.org/)"), std::string::npos);
    EXPECT_NE(after.find("/Subtype /Image"), std::string::npos);
    // What Cairo 1.16 writes has the faults; a Cairo without them leaves nothing to mend.
    if (DanglingEntries(before) == 0 && RepeatedEntries(before) == 0) {
        EXPECT_EQ(after, before);
    }
}

TEST(PdfTidy, AFileWithoutACrossReferenceTableIsLeftAsItIs) {
    const fs::path path = fs::temp_directory_path() / ("dz-pdf-tidy-x-" + std::to_string(getpid()) + ".pdf");
    const std::string text = "%PDF-1.5\n1 0 obj\n<< /XObject << /x1 1 0 R /x1 1 0 R >> >>\nendobj\n";
    std::ofstream(path, std::ios::binary) << text;
    std::string error;
    EXPECT_TRUE(RenderTidyPdf(path.string(), &error));
    EXPECT_EQ(Slurp(path), text);
    fs::remove(path);
    EXPECT_FALSE(RenderTidyPdf(path.string(), &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}


cairo_status_t AppendPdf(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG with transparency goes into the PDF in the place of its stand-in with a soft mask, an
// object of its own after Cairo's last: the table and the trailer count it, the file checks
// clean, and a viewer shows the picture blended with what lies under it.
TEST(PdfTidy, APictureWithTransparencyGetsItsSoftMaskAsAnObjectOfItsOwn) {
    // 8 x 8: the left half opaque red, the right half red at half alpha.
    cairo_surface_t *argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t *c = cairo_create(argb);
    cairo_set_source_rgba(c, 1, 0, 0, 1);
    cairo_rectangle(c, 0, 0, 4, 8);
    cairo_fill(c);
    cairo_set_source_rgba(c, 1, 0, 0, 0.5);
    cairo_rectangle(c, 4, 0, 4, 8);
    cairo_fill(c);
    cairo_destroy(c);
    std::string png;
    cairo_surface_write_to_png_stream(argb, AppendPdf, &png);
    cairo_surface_destroy(argb);
    PdfImageData image;
    ASSERT_TRUE(PicturePngDecodedForPdf(std::vector<uint8_t>(png.begin(), png.end()), &image));
    ASSERT_FALSE(image.mask.empty());
    image.name = "7";

    std::string pdf;
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(AppendPdf, &pdf, 100, 100);
    cairo_surface_t *standIn = PictureStandIn(8, 8, CAIRO_MIME_TYPE_JPEG, PictureStandInJpeg(image));
    ASSERT_NE(standIn, nullptr);
    for (int page = 0; page < 2; ++page) {
        cairo_t *cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 1); // blue under the right half of the picture
        cairo_rectangle(cr, 50, 0, 50, 100);
        cairo_fill(cr);
        cairo_scale(cr, 12.5, 12.5);
        cairo_set_source_surface(cr, standIn, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_show_page(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(standIn);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    const size_t before = std::stoul(pdf.substr(pdf.find("/Size ") + 6));
    std::map<std::string, PdfImageData> images{{"7", image}};
    ASSERT_TRUE(RenderTidyPdfBytes(&pdf, &images));

    // One soft mask, the last object, named by the one image; the table and the trailer count it.
    const std::regex smask("/SMask ([0-9]+) 0 R");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, smask));
    EXPECT_EQ(std::stoul(m[1]), before);
    EXPECT_EQ(std::stoul(pdf.substr(pdf.find("/Size ") + 6)), before + 1);
    EXPECT_NE(pdf.find("\nxref\n0 " + std::to_string(before + 1) + "\n"), std::string::npos);
    EXPECT_EQ(DanglingEntries(pdf), 0);
    EXPECT_EQ(pdf.find("dz-pdf-image:"), std::string::npos); // no stand-in is left

    const fs::path path = fs::temp_directory_path() / ("dz-pdf-mask-" + std::to_string(getpid()));
    fs::create_directories(path);
    std::ofstream(path / "mask.pdf", std::ios::binary) << pdf;
    if (std::system("command -v qpdf >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("qpdf --check " + (path / "mask.pdf").string() + " >/dev/null 2>&1").c_str()), 0);
    }
    if (std::system("command -v pdftoppm >/dev/null 2>&1") == 0) {
        // At 72 dpi a point a pixel: red where opaque, red half over white, half over blue.
        ASSERT_EQ(std::system(("pdftoppm -r 72 -f 2 -l 2 -png " + (path / "mask.pdf").string() + " " +
                               (path / "page").string()).c_str()), 0);
        cairo_surface_t *page = nullptr;
        for (const auto &e : fs::directory_iterator(path))
            if (e.path().extension() == ".png") page = cairo_image_surface_create_from_png(e.path().c_str());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(cairo_surface_status(page), CAIRO_STATUS_SUCCESS);
        auto at = [&](int x, int y) {
            const auto *row = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(page) +
                                                                y * cairo_image_surface_get_stride(page));
            return row[x] & 0xFFFFFF;
        };
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3) return false;
            return true;
        };
        EXPECT_PRED2(near, at(20, 50), 0xFF0000u);
        EXPECT_PRED2(near, at(80, 50), 0x800080u); // half red over blue
        cairo_surface_destroy(page);
    }
    fs::remove_all(path);
}

} // namespace
