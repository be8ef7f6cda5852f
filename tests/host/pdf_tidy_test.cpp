// The PDF mending after Cairo has written a file: every cross-reference entry in use leads to
// its object, no resource dictionary names an entry twice, and nothing else changes.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "host/render/pdf_tidy.h"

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

} // namespace
