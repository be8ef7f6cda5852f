// Mends in place the faults of the PDF files Cairo 1.16 writes (dangling cross-reference entries
// behind link annotations, repeated resource entries), byte offsets unchanged.
#pragma once

#include <string>

// True when the file at path was mended or needed nothing; false with *error when it could not
// be read or written back.
bool RenderTidyPdf(const std::string &path, std::string *error);
