// Pictures that SVG and PDF pages take as they are stored, without decoding a pixel: a JPEG
// (its header gives its size), and for PDF pages a PNG whose image data a PDF image can hold
// unchanged (deflate with the PNG row filters). Such a picture is drawn as a stand-in: a
// surface of the picture's size whose pixels are never set, carrying the stored bytes for
// Cairo to embed. A PNG goes through Cairo as a small JPEG header that names it, and the PDF
// file is given the PNG's data in its place once Cairo has written it (pdf_tidy.cpp).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/pdf_tidy.h"

// The size and components of a JPEG from its frame header; false when it has none.
bool PictureJpegInfo(const std::vector<uint8_t> &bytes, uint32_t *width, uint32_t *height,
                     int *components);

// The PNG's image data as a PDF image takes it, when it can: 8-bit RGB, or grey or palette of
// 1 to 8 bits, not interlaced, without transparency, its data inflating to exactly its rows.
// With pixels, also its pixels in the same pass, averaged down to at most longestSide on the
// longer side (an RGB24 surface the caller owns; null when its rows cannot be undone).
bool PicturePngForPdf(const std::vector<uint8_t> &bytes, PdfImageData *out,
                      uint32_t longestSide = 0, cairo_surface_t **pixels = nullptr);

// The most pixels a PNG is decoded for a PDF image by PicturePngDecodedForPdf.
inline constexpr uint64_t kPngDecodedAtMost = 4096u * 4096u;

// A PNG PicturePngForPdf cannot take as stored (transparency, interlaced rows), read to its
// pixels, as a PDF image makes them: 8-bit grey or RGB rows and, when any pixel is not opaque,
// a soft mask of its alpha (PdfImageData::mask), both deflated anew. Samples of 16 bits, and
// pictures of more than kPngDecodedAtMost pixels, are not taken. With pixels, also its pixels
// averaged down to at most longestSide on the longer side (premultiplied ARGB32, or RGB24
// when opaque), for the thumbnail.
bool PicturePngDecodedForPdf(const std::vector<uint8_t> &bytes, PdfImageData *out,
                             uint32_t longestSide = 0, cairo_surface_t **pixels = nullptr);

// A PNG as PicturePngForPdf takes it when it can, else as PicturePngDecodedForPdf does: its
// chunks read once.
bool PicturePngIntoPdf(const std::vector<uint8_t> &bytes, PdfImageData *out,
                       uint32_t longestSide = 0, cairo_surface_t **pixels = nullptr);

// The JPEG header that stands in for a PNG in Cairo's PDF: the PNG's size and components,
// and a comment naming it (PdfImageData::name).
std::vector<uint8_t> PictureStandInJpeg(const PdfImageData &image);

// A surface with bytes as its mime data of the given type (CAIRO_MIME_TYPE_JPEG or
// CAIRO_MIME_TYPE_PNG): pixels (the picture decoded, of any size) when given, which it then
// holds a reference to; otherwise a surface of width x height whose pixels are never drawn.
cairo_surface_t *PictureStandIn(uint32_t width, uint32_t height, const char *mimeType,
                                std::vector<uint8_t> bytes,
                                cairo_surface_t *pixels = nullptr);
