// What `ppt97 info` reports of a document: its sections with their page bounds and units, the
// fonts it declares and its properties.
//
// Each kind of information is gathered from the output calls in Output and written as one
// member of the info object in AppendJsonMembers.
#include "host/host.h"

void InfoCollector::Entry(EntryPoint ep, int32_t /*result*/) {
    if (ep == EntryPoint::Section) {
        // A section call that announced nothing still counts as a section.
        if (!sectionOpen_) {
            InfoSection s;
            s.index = static_cast<uint32_t>(sections_.size());
            sections_.push_back(s);
        }
        sectionOpen_ = false;
    }
}

void InfoCollector::Output(const OutputCall &call) {
    properties_.Output(call);
    hyperlinks_.Output(call);
    switch (call.id) {
    case SO_SECTION_KIND: {
        InfoSection s;
        s.index = static_cast<uint32_t>(sections_.size());
        s.notes = call.Arg(1) != 0;
        sections_.push_back(s);
        sectionOpen_ = true;
        break;
    }
    case SO_VECTOR_HEADER:
        if (!sections_.empty() && call.payload != nullptr && call.payloadSize >= 28) {
            InfoSection &s = sections_.back();
            s.hasHeader = true;
            s.left = call.Word(1);
            s.top = call.Word(2);
            s.right = call.Word(3);
            s.bottom = call.Word(4);
            s.unitsX = static_cast<uint32_t>(call.Word(5));
            s.unitsY = static_cast<uint32_t>(call.Word(6));
        }
        break;
    case SO_TAG_OPEN:
        // The slide a notes page belongs to: its place among the slides (DzSlideRef.slide).
        if (call.Arg(0) == DZ_TAG_NOTES_SLIDE && !sections_.empty() && sections_.back().notes &&
            call.payload != nullptr && call.payloadSize >= sizeof(DzSlideRef))
            sections_.back().slide = static_cast<uint32_t>(call.Word(1));
        break;
    case SO_FONT_DECLARE: fonts_.emplace_back(call.text); break;
    default: break;
    }
}

namespace {

// A length in master units as inches, with up to three decimals ("7.5", "10").
std::string Inches(int64_t length, uint32_t unitsPerInch) {
    if (unitsPerInch == 0) return "null";
    const int64_t thousandths = (length * 1000 + (length >= 0 ? 1 : -1) * (unitsPerInch / 2)) /
                                static_cast<int64_t>(unitsPerInch);
    std::string text = std::to_string(thousandths / 1000);
    int64_t fraction = thousandths % 1000;
    if (fraction < 0) fraction = -fraction;
    if (thousandths < 0 && thousandths > -1000) text = "-" + text;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction + 1000).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

} // namespace

void InfoCollector::AppendJsonMembers(std::string &out) const {
    out += ",\"sections\":" + std::to_string(sections_.size());
    // Pages by kind, and the slide size as the first section header gives it.
    size_t notes = 0;
    const InfoSection *sized = nullptr;
    for (const InfoSection &s : sections_) {
        if (s.notes) ++notes;
        if (sized == nullptr && s.hasHeader && !s.notes) sized = &s;
    }
    out += ",\"slides\":" + std::to_string(sections_.size() - notes);
    out += ",\"notesPages\":" + std::to_string(notes);
    if (sized != nullptr) {
        const int64_t width = static_cast<int64_t>(sized->right) - sized->left;
        const int64_t height = static_cast<int64_t>(sized->bottom) - sized->top;
        out += ",\"slideSize\":{\"width\":" + std::to_string(width) +
               ",\"height\":" + std::to_string(height) +
               ",\"widthInches\":" + Inches(width, sized->unitsX) +
               ",\"heightInches\":" + Inches(height, sized->unitsY) + "}";
    } else {
        out += ",\"slideSize\":null";
    }
    out += ",\"pages\":[";
    for (size_t i = 0; i < sections_.size(); ++i) {
        const InfoSection &s = sections_[i];
        if (i != 0) out.push_back(',');
        out += "{\"index\":" + std::to_string(s.index);
        out += s.notes ? ",\"notes\":true" : ",\"notes\":false";
        if (s.notes && s.slide != 0) out += ",\"slide\":" + std::to_string(s.slide);
        if (s.hasHeader) {
            out += ",\"bounds\":{\"left\":" + std::to_string(s.left) +
                   ",\"top\":" + std::to_string(s.top) + ",\"right\":" + std::to_string(s.right) +
                   ",\"bottom\":" + std::to_string(s.bottom) + "}";
            out += ",\"units\":{\"x\":" + std::to_string(s.unitsX) +
                   ",\"y\":" + std::to_string(s.unitsY) + "}";
        } else {
            out += ",\"bounds\":null,\"units\":null";
        }
        out.push_back('}');
    }
    out += "],\"fonts\":[";
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (i != 0) out.push_back(',');
        TraceAppendJsonString(out, fonts_[i]);
    }
    out += "],\"properties\":";
    properties_.AppendJson(out);
    out += ",\"hyperlinks\":";
    hyperlinks_.AppendJson(out);
}
