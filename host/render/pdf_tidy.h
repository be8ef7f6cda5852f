// Mends in place the faults of the PDF files Cairo 1.16 writes (dangling cross-reference entries
// behind link annotations, repeated resource entries), and puts stored PNG data in the place of
// the JPEG headers that stood in for it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A PNG's image data as a PDF image holds it: deflated rows with the PNG filters, as the PNG
// stored them or (a picture with transparency, or interlaced) read and deflated anew.
struct PdfImageData {
    std::string name;             // what the stand-in's comment names
    uint32_t width = 0, height = 0;
    uint8_t bits = 8;             // per component
    uint8_t colours = 3;          // components per pixel
    std::string colourSpace;      // "/DeviceRGB", "/DeviceGray" or an indexed space
    std::vector<uint8_t> data;    // the concatenated IDAT data, or the rows deflated anew
    // The soft mask of a picture with transparency: 8-bit alpha rows, deflated with the PNG
    // Up filter, of the same size; empty when the picture is opaque.
    std::vector<uint8_t> mask;
};

// The comment of a stand-in JPEG starts with this, then the image's name.
inline constexpr const char *kPdfImageMarker = "dz-pdf-image:";

// True when the file at path was mended or needed nothing; false with *error when it could not
// be read or written back. images: the PNG data of the stand-ins Cairo embedded, by name.
bool RenderTidyPdf(const std::string &path, std::string *error,
                   const std::map<std::string, PdfImageData> *images = nullptr);
// The same on a PDF in memory; true when it changed anything.
bool RenderTidyPdfBytes(std::string *pdf, const std::map<std::string, PdfImageData> *images = nullptr);
