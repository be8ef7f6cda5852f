// The names of the output routines and the meanings of open results.
#include <cstring>

#include "host/host.h"

const char *HostRoutineName(int id) {
    switch (id) {
    case SO_CHAR: return "SoChar";
    case SO_SPECIAL_CHAR: return "SoSpecialChar";
    case SO_TAB_STOP: return "SoTabStop";
    case SO_BREAK: return "SoBreak";
    case SO_SECTION_KIND: return "SoSectionKind";
    case SO_REPORT_ERROR: return "SoReportError";
    case SO_FONT_INDEX: return "SoFontIndex";
    case SO_FONT_NAME: return "SoFontName";
    case SO_FONT_TABLE_OPEN: return "SoFontTableOpen";
    case SO_FONT_TABLE_CLOSE: return "SoFontTableClose";
    case SO_VECTOR_HEADER: return "SoVectorHeader";
    case SO_VECTOR_RECORD: return "SoVectorRecord";
    case SO_VECTOR_SETTING: return "SoVectorSetting";
    case SO_PICTURE: return "SoPicture";
    case SO_TAG_OPEN: return "SoTagOpen";
    case SO_TAG_CLOSE: return "SoTagClose";
    case SO_REGISTER_STRING: return "SoRegisterString";
    case SO_FORMAT_SELECT: return "SoFormatSelect";
    case SO_FIELD_VALUE: return "SoFieldValue";
    case SO_BULLET_DEFINE: return "SoBulletDefine";
    case SO_PLACE_OBJECT: return "SoPlaceObject";
    case SO_TEXT_COLOUR: return "SoTextColour";
    case SO_TEXT_CHAR_SET: return "SoTextCharSet";
    case SO_PATTERN_BRUSH_CREATE: return "SoPatternBrushCreate";
    case SO_GRADIENT_BRUSH_CREATE: return "SoGradientBrushCreate";
    case SO_DEFAULT_INDENT: return "SoDefaultIndent";
    case SO_LINK_CREATE: return "SoLinkCreate";
    case SO_BOOL_TEXT: return "SoBoolText";
    case SO_ATTRIBUTE: return "SoAttribute";
    case SO_FONT_DECLARE: return "SoFontDeclare";
    case SO_PROPERTY_CHAR_SET: return "SoPropertyCharSet";
    default: return nullptr;
    }
}

const char *HostOpenResultMeaning(int32_t code) {
    switch (code) {
    case DZ_OK: return "success";
    case DZ_ERR_INTERNAL: return "internal error of the filter";
    case DZ_ERR_ENCRYPTED: return "encrypted, or not a storage";
    case DZ_ERR_NOT_PRESENTATION: return "not a presentation";
    default: return "unknown result";
    }
}

std::string HostRefusalMessage(int32_t code) {
    // A host that hands the filter a storage, as this one always does, reads -4 as encryption.
    std::string m = "the filter refused the file: code " + std::to_string(code) + " (";
    switch (code) {
    case DZ_ERR_ENCRYPTED: m += "encrypted: the deck is protected with a password"; break;
    case DZ_ERR_NOT_PRESENTATION:
        m += "not a presentation: the compound document holds no PowerPoint 97-2003 deck";
        break;
    default: m += HostOpenResultMeaning(code); break;
    }
    return m + ")";
}

const char *EntryPointName(EntryPoint ep) {
    switch (ep) {
    case EntryPoint::Open: return "open";
    case EntryPoint::Section: return "section";
    case EntryPoint::Read: return "read";
    case EntryPoint::Close: return "close";
    }
    return "?";
}

int32_t OutputCall::Word(uint32_t i) const {
    if (payload == nullptr || i >= WordCount()) return 0;
    const uint32_t at = i * 4;
    const uint32_t n = payloadSize - at < 4 ? payloadSize - at : 4;
    uint32_t word = 0; // host byte order; a partial last word keeps zero bytes
    std::memcpy(&word, payload + at, n);
    return static_cast<int32_t>(word);
}
