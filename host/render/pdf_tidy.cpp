// Mends, in place, two faults of the PDF files Cairo 1.16 writes, so that every page checks
// clean (qpdf --check) without changing a byte offset:
// - a page with a link annotation makes Cairo reserve objects of a structure tree it never
//   writes, and the cross-reference table points them at the offset of another object: such
//   entries become free entries, and a reference to a free object reads as null;
// - a picture drawn twice on a page (or in a form) gets its resource entry twice in the same
//   dictionary: the repetition is overwritten with spaces.
// Stored PNG data also goes in here, in the place of the JPEG headers that stood in for it
// (picture_passthrough.h), with the soft mask of a picture with transparency as an object of
// its own after the last; the objects are then written anew at their new offsets.
// Anything the mending does not recognise leaves the file as Cairo wrote it.
#include "host/render/pdf_tidy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

// Reads a decimal number of at most 10 digits at *at; false when there is none.
bool Number(const std::string &s, size_t *at, uint64_t *value) {
    size_t i = *at, digits = 0;
    uint64_t v = 0;
    while (i < s.size() && IsDigit(s[i]) && digits < 10) v = v * 10 + static_cast<uint64_t>(s[i++] - '0'), ++digits;
    if (digits == 0) return false;
    *at = i;
    *value = v;
    return true;
}

void SkipSpace(const std::string &s, size_t *at) {
    while (*at < s.size() && IsSpace(s[*at])) ++*at;
}

// True when "N 0 obj" starts at offset.
bool ObjectStartsAt(const std::string &s, uint64_t offset, uint64_t n) {
    if (offset >= s.size()) return false;
    size_t at = static_cast<size_t>(offset);
    uint64_t number = 0, generation = 0;
    if (!Number(s, &at, &number) || number != n) return false;
    SkipSpace(s, &at);
    if (!Number(s, &at, &generation)) return false;
    SkipSpace(s, &at);
    return s.compare(at, 3, "obj") == 0;
}

struct XrefEntry {
    size_t at;       // where its 20 bytes start in the file
    uint64_t object; // its object number
};

// The entries of the last cross-reference table ("xref", then subsections of "FIRST COUNT"
// and 20-byte entries); empty when the file has none of that form.
std::vector<XrefEntry> XrefEntries(const std::string &s) {
    std::vector<XrefEntry> entries;
    const size_t start = s.rfind("startxref");
    if (start == std::string::npos) return entries;
    size_t at = start + 9;
    SkipSpace(s, &at);
    uint64_t offset = 0;
    if (!Number(s, &at, &offset) || offset >= s.size()) return entries;
    at = static_cast<size_t>(offset);
    if (s.compare(at, 4, "xref") != 0) return entries;
    at += 4;
    for (;;) {
        SkipSpace(s, &at);
        uint64_t first = 0, count = 0;
        size_t probe = at;
        if (!Number(s, &probe, &first)) break;
        SkipSpace(s, &probe);
        if (!Number(s, &probe, &count)) break;
        while (probe < s.size() && (s[probe] == ' ' || s[probe] == '\r')) ++probe;
        if (probe >= s.size() || s[probe] != '\n') break;
        at = probe + 1;
        if (count > (s.size() - at) / 20) return {};
        for (uint64_t i = 0; i < count; ++i, at += 20) {
            if (s[at + 17] != 'n' && s[at + 17] != 'f') return {};
            entries.push_back({at, first + i});
        }
    }
    return entries;
}

uint64_t EntryOffset(const std::string &s, const XrefEntry &e) {
    size_t at = e.at;
    uint64_t v = 0;
    Number(s, &at, &v);
    return v;
}

void WriteEntry(std::string *s, const XrefEntry &e, uint64_t next, uint64_t generation, char kind) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010llu %05llu %c", static_cast<unsigned long long>(next),
                  static_cast<unsigned long long>(generation), kind);
    s->replace(e.at, 18, entry, 18);
}

// Frees the in-use entries that do not lead to their object; true when one changed.
bool FreeDanglingEntries(std::string *s, const std::vector<XrefEntry> &entries) {
    std::vector<const XrefEntry *> dangling;
    const XrefEntry *head = nullptr;
    for (const XrefEntry &e : entries) {
        if (e.object == 0) head = &e;
        if ((*s)[e.at + 17] == 'n' && !ObjectStartsAt(*s, EntryOffset(*s, e), e.object))
            dangling.push_back(&e);
    }
    if (dangling.empty() || head == nullptr || (*s)[head->at + 17] != 'f') return false;
    // The free entries form a list from object 0: 0, then each freed object, then back to 0.
    WriteEntry(s, *head, dangling.front()->object, 65535, 'f');
    for (size_t i = 0; i < dangling.size(); ++i) {
        const uint64_t next = i + 1 < dangling.size() ? dangling[i + 1]->object : 0;
        WriteEntry(s, *dangling[i], next, 1, 'f');
    }
    return true;
}

// Blanks the repeated "/NAME N G R" entries of the dictionaries without nested dictionaries
// between begin and end (an object's dictionary, before any stream data); true when one did.
bool BlankRepeatedEntries(std::string *s, size_t begin, size_t end) {
    bool changed = false;
    size_t at = begin;
    while ((at = s->find("<<", at)) != std::string::npos && at < end) {
        const size_t close = s->find(">>", at + 2);
        const size_t nested = s->find("<<", at + 2);
        if (close == std::string::npos || close > end) break;
        if (nested < close) {
            at = nested;
            continue;
        }
        std::set<std::pair<std::string, std::string>> seen;
        size_t i = at + 2;
        while (i < close) {
            if ((*s)[i] != '/') {
                ++i;
                continue;
            }
            const size_t nameStart = i;
            ++i;
            while (i < close && !IsSpace((*s)[i]) && (*s)[i] != '/' && (*s)[i] != '<' &&
                   (*s)[i] != '[' && (*s)[i] != '(')
                ++i;
            const std::string name = s->substr(nameStart, i - nameStart);
            size_t v = i;
            SkipSpace(*s, &v);
            uint64_t number = 0, generation = 0;
            size_t r = v;
            if (!Number(*s, &r, &number)) continue;
            SkipSpace(*s, &r);
            if (!Number(*s, &r, &generation)) continue;
            SkipSpace(*s, &r);
            if (r >= close || (*s)[r] != 'R') continue;
            ++r;
            if (!seen.insert({name, s->substr(v, r - v)}).second) {
                std::memset(&(*s)[nameStart], ' ', r - nameStart);
                changed = true;
            }
            i = r;
        }
        at = close + 2;
    }
    return changed;
}

// The value of key in the dictionary text d ("/Length 12" or "/Length 7 0 R"): the number and,
// for a reference, *object; false when the key is missing.
bool DictionaryNumber(const std::string &d, const char *key, uint64_t *value, uint64_t *object) {
    const size_t k = d.find(key);
    if (k == std::string::npos) return false;
    size_t at = k + std::strlen(key);
    SkipSpace(d, &at);
    if (!Number(d, &at, value)) return false;
    size_t probe = at;
    SkipSpace(d, &probe);
    uint64_t generation = 0;
    *object = 0;
    if (Number(d, &probe, &generation)) {
        SkipSpace(d, &probe);
        if (probe < d.size() && d[probe] == 'R') {
            *object = *value;
            *value = 0;
        }
    }
    return true;
}

// Puts the stored PNG data of images in the place of the stand-in JPEGs Cairo embedded (image
// objects whose stream is a JPEG header with the marker's comment), and writes the objects
// anew with their new offsets. Returns s unchanged when there is nothing to put, or when the
// file is not laid out as Cairo lays it out.
std::string PutImages(const std::string &s, const std::map<std::string, PdfImageData> &images) {
    const std::vector<XrefEntry> entries = XrefEntries(s);
    const size_t xref = s.rfind("\nxref\n");
    const size_t trailer = s.find("trailer", xref == std::string::npos ? 0 : xref);
    if (entries.empty() || xref == std::string::npos || trailer == std::string::npos) return s;
    struct Object {
        uint64_t number, offset, end;
    };
    std::vector<Object> objects;
    for (const XrefEntry &e : entries) {
        if (s[e.at + 17] != 'n') continue;
        const uint64_t offset = EntryOffset(s, e);
        if (!ObjectStartsAt(s, offset, e.object) || offset > xref) return s;
        objects.push_back({e.object, offset, 0});
    }
    if (objects.empty()) return s;
    std::sort(objects.begin(), objects.end(),
              [](const Object &a, const Object &b) { return a.offset < b.offset; });
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i].end = i + 1 < objects.size() ? objects[i + 1].offset : xref + 1;

    // Soft masks become objects of their own, numbered after the last; that takes a table of
    // one section from object 0, as Cairo writes it.
    uint64_t nextObject = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].object != i) nextObject = 0;
    std::vector<std::string> added; // the text of objects nextObject, nextObject + 1, ...

    // The replacement text of the objects that change: the images and their lengths.
    std::map<uint64_t, std::string> replaced;
    for (const Object &o : objects) {
        const size_t begin = static_cast<size_t>(o.offset);
        const size_t stream = s.find("stream", begin);
        if (stream == std::string::npos || stream >= o.end) continue;
        size_t data = stream + 6;
        if (data < s.size() && s[data] == '\r') ++data;
        if (data < s.size() && s[data] == '\n') ++data;
        if (s.compare(data, 4, "\xFF\xD8\xFF\xFE") != 0 || data + 6 > s.size()) continue;
        const size_t commentLength = static_cast<size_t>(static_cast<uint8_t>(s[data + 4])) << 8 |
                                     static_cast<uint8_t>(s[data + 5]);
        if (commentLength < 2 || data + 4 + commentLength > s.size()) continue;
        const std::string comment = s.substr(data + 6, commentLength - 2);
        const size_t marker = std::strlen(kPdfImageMarker);
        if (comment.compare(0, marker, kPdfImageMarker) != 0) continue;
        const auto image = images.find(comment.substr(marker));
        if (image == images.end()) continue;
        const std::string dict = s.substr(begin, stream - begin);
        uint64_t length = 0, lengthObject = 0;
        if (!DictionaryNumber(dict, "/Length", &length, &lengthObject)) continue;
        const PdfImageData &im = image->second;
        if (!im.mask.empty() && nextObject == 0) continue;
        const bool interpolate = dict.find("/Interpolate true") != std::string::npos;
        std::string text = std::to_string(o.number) + " 0 obj\n<< /Type /XObject\n   /Subtype /Image\n" +
                           "   /Width " + std::to_string(im.width) + "\n   /Height " +
                           std::to_string(im.height) + "\n   /ColorSpace " + im.colourSpace +
                           "\n   /BitsPerComponent " + std::to_string(im.bits) + "\n";
        if (interpolate) text += "   /Interpolate true\n";
        if (!im.mask.empty()) {
            const uint64_t mask = nextObject + added.size();
            text += "   /SMask " + std::to_string(mask) + " 0 R\n";
            std::string m = std::to_string(mask) + " 0 obj\n<< /Type /XObject\n   /Subtype /Image\n" +
                            "   /Width " + std::to_string(im.width) + "\n   /Height " +
                            std::to_string(im.height) + "\n   /ColorSpace /DeviceGray\n   /BitsPerComponent 8\n";
            if (interpolate) m += "   /Interpolate true\n";
            m += "   /Filter /FlateDecode\n   /DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns " +
                 std::to_string(im.width) + " >>\n   /Length " + std::to_string(im.mask.size()) + "\n>>\nstream\n";
            m.append(reinterpret_cast<const char *>(im.mask.data()), im.mask.size());
            m += "\nendstream\nendobj\n";
            added.push_back(std::move(m));
        }
        text += "   /Filter /FlateDecode\n   /DecodeParms << /Predictor 15 /Colors " +
                std::to_string(im.colours) + " /BitsPerComponent " + std::to_string(im.bits) +
                " /Columns " + std::to_string(im.width) + " >>\n";
        if (lengthObject != 0) {
            text += "   /Length " + std::to_string(lengthObject) + " 0 R\n>>\nstream\n";
            replaced[lengthObject] = std::to_string(lengthObject) + " 0 obj\n   " +
                                     std::to_string(im.data.size()) + "\nendobj\n";
        } else {
            text += "   /Length " + std::to_string(im.data.size()) + "\n>>\nstream\n";
        }
        text.append(reinterpret_cast<const char *>(im.data.data()), im.data.size());
        text += "\nendstream\nendobj\n";
        replaced[o.number] = std::move(text);
    }
    if (replaced.empty()) return s;

    std::string out = s.substr(0, static_cast<size_t>(objects.front().offset));
    std::map<uint64_t, uint64_t> offsets;
    for (const Object &o : objects) {
        offsets[o.number] = out.size();
        const auto r = replaced.find(o.number);
        if (r != replaced.end()) out += r->second;
        else out.append(s, static_cast<size_t>(o.offset), static_cast<size_t>(o.end - o.offset));
    }
    // The last object ends with the line break before "xref": the soft masks follow it.
    std::vector<uint64_t> addedAt;
    for (const std::string &m : added) {
        addedAt.push_back(out.size());
        out += m;
    }
    // The table again: the same entries, the objects in use at their new offsets, and the
    // masks' after them.
    const size_t table = out.size();
    std::string copy = s;
    for (const XrefEntry &e : entries) {
        const auto at = offsets.find(e.object);
        if (copy[e.at + 17] == 'n' && at != offsets.end()) WriteEntry(&copy, e, at->second, 0, 'n');
    }
    const size_t startxref = s.find("startxref", trailer);
    if (startxref == std::string::npos) return s;
    std::string trailerText = s.substr(trailer, startxref - trailer);
    if (added.empty()) {
        out.append(copy, xref + 1, trailer - (xref + 1));
    } else {
        const uint64_t size = nextObject + added.size();
        const std::string oldSize = "/Size " + std::to_string(nextObject);
        const size_t sizeAt = trailerText.find(oldSize);
        const size_t after = sizeAt + oldSize.size();
        if (sizeAt == std::string::npos || (after < trailerText.size() && IsDigit(trailerText[after]))) return s;
        trailerText.replace(sizeAt, oldSize.size(), "/Size " + std::to_string(size));
        out += "xref\n0 " + std::to_string(size) + "\n";
        out.append(copy, entries.front().at, 20 * entries.size());
        char entry[21];
        for (uint64_t offset : addedAt) {
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
            out.append(entry, 20);
        }
    }
    out += trailerText;
    out += "startxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

} // namespace

bool RenderTidyPdf(const std::string &path, std::string *error,
                   const std::map<std::string, PdfImageData> *images) {
    std::string s;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!RenderTidyPdfBytes(&s, images)) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << s;
    if (!out.flush()) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RenderTidyPdfBytes(std::string *pdf, const std::map<std::string, PdfImageData> *images) {
    std::string &s = *pdf;
    const std::vector<XrefEntry> entries = XrefEntries(s);
    if (entries.empty()) return false;
    bool changed = FreeDanglingEntries(&s, entries);
    for (const XrefEntry &e : entries) {
        if (s[e.at + 17] != 'n') continue;
        const uint64_t offset = EntryOffset(s, e);
        if (!ObjectStartsAt(s, offset, e.object)) continue;
        const size_t begin = static_cast<size_t>(offset);
        size_t end = s.find("endobj", begin);
        const size_t stream = s.find("stream", begin);
        if (end == std::string::npos) continue;
        if (stream != std::string::npos && stream < end) end = stream;
        changed = BlankRepeatedEntries(&s, begin, end) || changed;
    }
    if (images != nullptr && !images->empty()) {
        std::string put = PutImages(s, *images);
        changed = changed || put.size() != s.size() || put != s;
        s.swap(put);
    }
    return changed;
}
