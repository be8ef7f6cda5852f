// The text of every section, collected from the output calls: what `ppt97 text` prints.
#include <cstddef>
#include <cstring>
#include <string>

#include "host/host.h"

#include <algorithm>

namespace {
// Rebuilds pages of text from a stream of output calls and writes them as JSON or plain text.
// Characters gather in pending buffers, are converted into the paragraph being written, are cut
// into runs of one style, and at the paragraph's end become both a plain paragraph and a
// structured block of the current page. Nearly everything hangs on the last page begun, so a
// section call must come before its text, and the open links, tables and cells are forgotten when
// another page starts. Titles, cell texts and table layouts are worked out afterwards from the
// stored blocks and cell boxes.
constexpr size_t kListLevels = 16; // deeper paragraphs share the lists of this depth
}

// A true result means the call is used up: the collector's Take then returns before its switch, so
// Attribute does not see date formats.
bool HostDateField::Take(const OutputCall &call) {
    if (call.id != SO_ATTRIBUTE || call.Arg(0) != DZ_ATTR_DATE_FORMAT) return false;
    format = call.Arg(1);
    language = call.Arg(2);
    return true;
}

// Uses the format up: the fields go back to their defaults, so a later date that brings no format
// of its own does not inherit this one. The text must be made first, because the reset wipes the
// format and language it is made from.
std::string HostDateField::Text(const HostClock &clock) {
    const std::string text = HostFormatDate(format, language, clock);
    *this = HostDateField();
    return text;
}

// At most one of the two buffers holds anything, since Character flushes before it changes from
// one to the other; the order of the two blocks therefore cannot reorder text. Whatever appends to
// or measures paragraph_ directly has to flush first.
void TextCollector::Flush() {
    if (!pendingUnits_.empty()) {
        // Units are converted a stretch at a time, because a character beyond the basic plane
        // arrives as two units that only make sense together.
        TraceAppendUtf16(paragraph_, reinterpret_cast<const uint16_t *>(pendingUnits_.data()),
                         pendingUnits_.size());
        pendingUnits_.clear();
    }
    if (!pendingBytes_.empty()) {
        // The bytes are read in the character set they were gathered under. charSet_ may already
        // name the next one, since the call that changes it does not flush.
        HostAppendCharSetText(paragraph_, pendingCharSet_, pendingBytes_);
        pendingBytes_.clear();
    }
}

// Cuts off the text since runStart_ as a run with the style now in force. It must therefore be
// called before a style flag changes or a link is pushed, or the earlier text would take on the
// new state.
void TextCollector::EndRun() {
    Flush();
    if (paragraph_.size() <= runStart_) return;
    TextRun run{paragraph_.substr(runStart_), bold_, italic_, underline_, {}};
    // The innermost link of this page whose target is known.
    for (auto it = openLinks_.rbegin(); it != openLinks_.rend(); ++it) {
        // The page count at the moment of opening serves as the page's identity, so a link opened
        // before the first page carries 0 and matches no page.
        if (it->known && it->page == pages_.size()) {
            run.link = it->target;
            break;
        }
    }
    runStart_ = paragraph_.size();
    // Neighbours that look alike are joined. If bold goes off and on again with no text between
    // "ab" and "cd", the result is one bold run "abcd", not two.
    if (!runs_.empty()) {
        TextRun &last = runs_.back();
        if (last.bold == run.bold && last.italic == run.italic && last.underline == run.underline &&
            last.link == run.link) {
            last.text += run.text;
            return;
        }
    }
    runs_.push_back(std::move(run));
}

// Stores the paragraph in the last page and resets the state of one paragraph. Before the first
// page there is nowhere to store it, so the text is dropped, but the reset still happens.
void TextCollector::EndParagraph() {
    EndRun();
    if (!pages_.empty()) {
        TextPage &page = pages_.back();
        TextBlock block;
        // The block's text is built from the runs and not copied from paragraph_, because
        // LinkClosed writes " <target>" marks into paragraph_ and moves runStart_ past them.
        // Blocks stay free of marks; the plain paragraphs keep them.
        for (const TextRun &run : runs_) block.text += run.text;
        // A paragraph without any content never fixed its level, so it takes the level and bullet
        // in force at its end.
        block.level = levelTaken_ ? paragraphLevel_ : level_;
        block.bullet = (levelTaken_ ? paragraphBulleted_ : bulleted_) ? TextBullet::Symbol : TextBullet::None;
        // A numbered paragraph continues the list of its level and scheme, or starts one at
        // the first number its bullet gives; a paragraph ends the lists deeper than its own,
        // and an unnumbered one the list of its level too.
        const size_t level = std::min<size_t>(block.level, kListLevels - 1);
        if (lists_.size() < kListLevels) lists_.resize(kListLevels);
        for (size_t l = level + 1; l < kListLevels; ++l) lists_[l] = OpenList();
        if (block.bullet == TextBullet::Symbol && numbered_) {
            OpenList &list = lists_[level];
            // A next of 0 means that no list is open here. With a start of 3 the paragraphs get 3,
            // 4, 5; the start given with the later ones is ignored as long as the scheme stays the
            // same. Deeper paragraphs in between do not disturb this count.
            if (list.next == 0 || list.scheme != numberScheme_) list = {numberScheme_, numberStart_};
            block.bullet = TextBullet::Number;
            block.number = list.next;
            // A count that would wrap round to 0 stays at its highest value, since 0 would read as
            // a closed list.
            list.next = list.next + 1 != 0 ? list.next + 1 : list.next;
        } else {
            lists_[level] = OpenList();
        }
        block.part = part_;
        // page.texts counts the outermost texts begun on the page, so the first text gives shape
        // 0.
        block.shape = page.texts != 0 ? page.texts - 1 : 0;
        block.runs = std::move(runs_);
        if (openCell_ != 0 && !openTables_.empty()) {
            // The table is stored as its index plus one, with 0 for a block outside any table.
            // openCell_ is also one-based, but the block's cell is zero-based and means something
            // only when the table is not 0.
            block.table = openTables_.back() + 1;
            block.cell = openCell_ - 1;
        }
        page.blocks.push_back(std::move(block));
        page.paragraphs.push_back(std::move(paragraph_));
    }
    paragraph_.clear();
    paragraphOpen_ = false;
    runs_.clear();
    runStart_ = 0;
    // The level and numbering flags belong to a single paragraph: a numbered paragraph needs its
    // own number attribute each time. level_ and bulleted_ stay in force until they are changed or
    // the text ends.
    levelTaken_ = false;
    numbered_ = false;
}

// The paragraph's level and bullet are those in force at its first character.
inline void TextCollector::ParagraphContent() {
    if (!levelTaken_) {
        paragraphLevel_ = level_;
        paragraphBulleted_ = bulleted_;
        levelTaken_ = true;
    }
    // Lets EndText know that a paragraph has content and must be stored even if no paragraph break
    // follows.
    paragraphOpen_ = true;
}

// Keeps only characters inside a text and outside a bullet; the bullet's own characters would
// otherwise become part of the paragraph.
inline void TextCollector::Character(uint32_t ch) {
    if (textDepth_ == 0 || bulletDepth_ != 0) return;
    if (charSet_ == DZ_CHARSET_UNICODE && pendingBytes_.empty()) {
        // The common case: one more unit of a Unicode stretch.
        pendingCharSet_ = charSet_;
        pendingUnits_.push_back(static_cast<char16_t>(ch));
        ParagraphContent();
        return;
    }
    const bool unicode = charSet_ == DZ_CHARSET_UNICODE;
    // Flushes whenever the new character cannot join what is pending: Unicode after bytes, bytes
    // after Unicode, or bytes of a different character set. This must come before pendingCharSet_
    // changes, because Flush decodes with it.
    if (unicode ? !pendingBytes_.empty() : (!pendingUnits_.empty() || pendingCharSet_ != charSet_))
        Flush();
    pendingCharSet_ = charSet_;
    if (unicode) {
        pendingUnits_.push_back(static_cast<char16_t>(ch));
    } else if (ch > 0xFF) {
        // A two-byte character of a multi-byte code page: lead byte, then trail byte.
        pendingBytes_.push_back(static_cast<char>(ch >> 8));
        // For example, 0x82A0 becomes the bytes 0x82 and 0xA0.
        pendingBytes_.push_back(static_cast<char>(ch & 0xFF));
    } else {
        pendingBytes_.push_back(static_cast<char>(ch));
    }
    ParagraphContent();
}

// Runs both when an outermost text begins and when it ends, so no style, level or part leaks from
// one text into the next. An empty paragraph that no break has closed leaves no block.
void TextCollector::EndText() {
    // A text that ends without a paragraph end (WordArt) still ends its last paragraph.
    if (paragraphOpen_) EndParagraph();
    paragraph_.clear();
    pendingUnits_.clear();
    pendingBytes_.clear();
    runs_.clear();
    runStart_ = 0;
    levelTaken_ = false;
    bold_ = italic_ = underline_ = false;
    part_ = TextPart::Other;
    level_ = 0;
    bulleted_ = false;
    numbered_ = false;
    // Numbering does not carry on from one text to the next.
    lists_.clear();
}

// Ends the run before pushing the link, so that the text in front does not get its target. EndRun
// also flushes, which makes paragraph_.size() the true offset where the linked text starts. A link
// with an unknown target is pushed as well, to keep openings and closings paired.
void TextCollector::LinkOpened(uint32_t handle) {
    EndRun();
    const std::string *target = links_.TargetOf(handle);
    OpenLink link{target != nullptr ? *target : std::string(), target != nullptr, pages_.size(),
                  pages_.empty() ? 0 : pages_.back().paragraphs.size(), paragraph_.size()};
    openLinks_.push_back(std::move(link));
}

void TextCollector::LinkClosed() {
    if (openLinks_.empty()) return;
    OpenLink link = std::move(openLinks_.back());
    EndRun();
    openLinks_.pop_back();
    // A span read on another page, or before any page, is not this page's.
    if (!link.known || pages_.empty() || link.page != pages_.size()) return;
    TextPage &page = pages_.back();
    const std::string mark = " <" + link.target + ">";
    std::string text;
    // An unchanged paragraph count means that the link opened and closed within one paragraph. If
    // "See " was written before it and "site" inside it, the offset is 4, the link's text is
    // "site" and the paragraph becomes "See site <target>".
    if (page.paragraphs.size() == link.paragraphs) {
        // Inside one paragraph that is still being written.
        if (paragraph_.size() > link.offset) text = paragraph_.substr(link.offset);
        if (!text.empty()) paragraph_ += mark;
        // Skips the mark, so that the next run does not begin with it.
        runStart_ = paragraph_.size();
    } else if (page.paragraphs.size() > link.paragraphs) {
        // Over whole paragraphs (a linked shape, or a run that ends its paragraph): the mark
        // follows the last of them, or the one being written when it has text.
        for (size_t i = link.paragraphs; i < page.paragraphs.size(); ++i) {
            std::string_view p = page.paragraphs[i];
            // Only the first paragraph can hold text from before the link. The size check is
            // needed because substr throws when the offset lies past the end.
            if (i == link.paragraphs && textDepth_ != 0 && link.offset <= p.size()) p = p.substr(link.offset);
            if (!text.empty()) text += '\n';
            text += p;
        }
        if (textDepth_ != 0 && !paragraph_.empty()) {
            text += '\n';
            text += paragraph_;
            paragraph_ += mark;
            runStart_ = paragraph_.size();
        } else {
            page.paragraphs.back() += mark;
        }
    }
    // The link is listed even when no text was found for it; its text is then empty.
    page.hyperlinks.emplace_back(std::move(text), link.target);
}

void TextCollector::Attribute(const OutputCall &call) {
    switch (call.Arg(0)) {
    case DZ_ATTR_CHAR_STYLE: {
        bool *style = call.Arg(1) == DZ_STYLE_BOLD        ? &bold_
                      : call.Arg(1) == DZ_STYLE_ITALIC    ? &italic_
                      : call.Arg(1) == DZ_STYLE_UNDERLINE ? &underline_
                                                          : nullptr;
        const bool on = call.Arg(2) != 0;
        // Only a real change ends the run, so a repeated setting does not split text. The run has
        // to end before the flag changes, because it reads the flag.
        if (style != nullptr && *style != on) {
            EndRun();
            *style = on;
        }
        break;
    }
    case DZ_ATTR_PARAGRAPH_LEVEL:
        if (call.Arg(1) != DZ_PARAGRAPH_LEVEL_KIND) break;
        level_ = call.Arg(2);
        bulleted_ = call.Arg(3) != 0;
        break;
    case DZ_ATTR_BULLET_NUMBER:
        // Marks just the paragraph being written, and takes effect only if that paragraph also has
        // a bullet.
        numbered_ = true;
        numberScheme_ = call.Arg(1);
        numberStart_ = call.Arg(2);
        break;
    case DZ_ATTR_TEXT_KIND:
        part_ = call.Arg(1) == DZ_TEXT_KIND_TITLE      ? TextPart::Title
                : call.Arg(1) == DZ_TEXT_KIND_BODY     ? TextPart::Body
                : call.Arg(1) == DZ_TEXT_KIND_SUBTITLE ? TextPart::Subtitle
                : call.Arg(1) == DZ_TEXT_KIND_NOTES    ? TextPart::Notes
                                                       : TextPart::Other;
        break;
    default: break;
    }
}

void TextCollector::Output(const OutputCall &call) {
    // A character, the most frequent call, is nothing to the hyperlinks between definitions
    // and nothing to a date field: it takes the short way.
    if (call.id == SO_CHAR && !links_.Defining()) Character(call.Arg(0));
    else Take(call);
}

void TextCollector::Take(const OutputCall &call) {
    // The hyperlinks see the call first, because both the wanted set below and the targets
    // LinkOpened looks up depend on what they have read.
    links_.Output(call);
    // While the hyperlinks read a definition they need every call, and so does this.
    static constexpr RoutineSet kText = TextRoutines();
    // The set changes with the stream. TeeSink asks for it again after each call, so a change made
    // here counts from the next call on.
    wants_ = links_.Defining() ? RoutineSet::All() : kText;
    if (date_.Take(call)) return;
    switch (call.id) {
    case SO_SECTION_KIND: {
        TextPage page;
        page.notes = call.Arg(1) != 0;
        // Slides and notes pages are counted apart: a slide, its notes and another slide get 1, 1
        // and 2.
        page.number = page.notes ? ++notesPages_ : ++slides_;
        pages_.push_back(std::move(page));
        textDepth_ = 0;
        bulletDepth_ = 0;
        openLinks_.clear();
        // These are indexes into the last page's tables and would point at the wrong ones, or past
        // the end, once a new page has been added.
        openTables_.clear();
        openCell_ = 0;
        textureDepth_ = 0;
        EndText();
        break;
    }
    case SO_TEXT_CHAR_SET: charSet_ = call.Arg(0); break;
    case SO_ATTRIBUTE: Attribute(call); break;
    case SO_VECTOR_SETTING:
        if (call.code == DZ_VS_BEGIN_TEXT) {
            // Texts may nest. Only the outermost begin and end reset the state and count as a text
            // of the page.
            if (textDepth_++ == 0) {
                EndText();
                if (!pages_.empty()) ++pages_.back().texts;
            }
        } else if (call.code == DZ_VS_END_TEXT && textDepth_ != 0) {
            if (--textDepth_ == 0) EndText();
        }
        break;
    case SO_TAG_OPEN:
        if (call.Arg(0) == DZ_TAG_NOTES_SLIDE && !pages_.empty() && pages_.back().notes &&
            call.payload != nullptr && call.payloadSize >= sizeof(DzSlideRef)) {
            DzSlideRef ref;
            std::memcpy(&ref, call.payload, sizeof ref);
            pages_.back().slide = ref.slide;
        }
        if (call.Arg(0) == DZ_TAG_BULLET) ++bulletDepth_;
        if (call.Arg(0) == DZ_TAG_TEXTURE) ++textureDepth_;
        if (call.Arg(0) == DZ_TAG_HYPERLINK || call.Arg(0) == DZ_TAG_JUMP) LinkOpened(call.Arg(1));
        if (call.Arg(0) == DZ_TAG_TABLE && !pages_.empty()) {
            TextPage &page = pages_.back();
            TextTable table;
            table.declaredRows = call.Arg(1);
            table.firstBlock = page.blocks.size();
            // An index is kept rather than a pointer, since page.tables may move its elements when
            // it grows.
            openTables_.push_back(static_cast<uint32_t>(page.tables.size()));
            page.tables.push_back(std::move(table));
            openCell_ = 0;
        }
        if (call.Arg(0) == DZ_TAG_TABLE_CELL && !openTables_.empty() && call.payload != nullptr &&
            call.payloadSize >= sizeof(DzBox)) {
            DzBox box;
            std::memcpy(&box, call.payload, sizeof box);
            // Puts the corners in order, because the layout takes left and top as the cell's first
            // edges.
            if (box.left > box.right) std::swap(box.left, box.right);
            if (box.top > box.bottom) std::swap(box.top, box.bottom);
            std::vector<DzBox> &cells = pages_.back().tables[openTables_.back()].cells;
            cells.push_back(box);
            // The size after the push is the new cell's index plus one, which leaves 0 free to
            // mean no open cell.
            openCell_ = static_cast<uint32_t>(cells.size());
        }
        break;
    case SO_TAG_CLOSE:
        if (call.Arg(0) == DZ_TAG_TABLE && !openTables_.empty()) {
            openTables_.pop_back();
            openCell_ = 0;
        }
        if (call.Arg(0) == DZ_TAG_TABLE_CELL) openCell_ = 0;
        if (call.Arg(0) == DZ_TAG_TEXTURE && textureDepth_ != 0) --textureDepth_;
        // A close without an open is ignored, so the unsigned depth cannot wrap round and silence
        // the rest of the page.
        if (call.Arg(0) == DZ_TAG_BULLET && bulletDepth_ != 0) --bulletDepth_;
        if (call.Arg(0) == DZ_TAG_HYPERLINK || call.Arg(0) == DZ_TAG_JUMP) LinkClosed();
        break;
    case SO_CHAR: Character(call.Arg(0)); break;
    case SO_SPECIAL_CHAR:
        if (textDepth_ == 0 || bulletDepth_ != 0) break;
        if (call.Arg(0) == DZ_SPECIAL_TAB || call.Arg(0) == DZ_SPECIAL_LINE_BREAK) {
            // Pending characters go in first, or the tab or line break would land in front of text
            // that came before it.
            Flush();
            paragraph_ += call.Arg(0) == DZ_SPECIAL_TAB ? '\t' : '\n';
            ParagraphContent();
        } else if (call.Arg(0) == DZ_SPECIAL_CURRENT_DATE) {
            Flush();
            paragraph_ += date_.Text(clock_);
            ParagraphContent();
        }
        break;
    case SO_PICTURE:
        // A picture the page shows, where it stands among the paragraphs.
        if (!pages_.empty() && call.payload != nullptr &&
            call.payloadSize >= offsetof(DzPictureObject, dataHandle) + sizeof(uint32_t)) {
            DzPictureObject object{};
            // Copies just the part up to and including the data handle, the least the size check
            // accepts; the remaining fields stay zero.
            std::memcpy(&object, call.payload, offsetof(DzPictureObject, dataHandle) + sizeof(uint32_t));
            TextPage &page = pages_.back();
            const TextPicture picture{object.dataHandle, page.blocks.size(), textureDepth_ != 0};
            // A picture fill is given as its brush and then drawn: one picture of the page.
            const bool drawnBrush = !page.pictures.empty() && page.pictures.back().brush && !picture.brush &&
                                    page.pictures.back().handle == picture.handle &&
                                    page.pictures.back().afterBlocks == picture.afterBlocks;
            // The pair counts as one only when the same handle follows its brush with no block
            // stored in between. The entry that stays is the first, still marked as a brush.
            if (object.hasData != 0 && !drawnBrush) page.pictures.push_back(picture);
        }
        break;
    case SO_BREAK:
        // Unlike the end of a text, a break stores a paragraph even when it is empty, so blank
        // lines survive.
        if (call.Arg(0) == DZ_BREAK_PARAGRAPH && textDepth_ != 0 && bulletDepth_ == 0) EndParagraph();
        break;
    default: break;
    }
}

// Takes a zero-based table index, while blocks store it plus one. A table that does not exist
// gives an empty list.
std::vector<std::string> TextPage::CellTexts(uint32_t table) const {
    std::vector<std::string> texts(table < tables.size() ? tables[table].cells.size() : 0);
    std::vector<bool> begun(texts.size());
    for (const TextBlock &block : blocks) {
        if (block.table != table + 1 || block.cell >= texts.size()) continue;
        // A flag is needed because an empty first paragraph still counts: "" and then "a" give a
        // line break followed by "a".
        if (begun[block.cell]) texts[block.cell] += '\n';
        begun[block.cell] = true;
        texts[block.cell] += block.text;
    }
    return texts;
}

namespace {

// Edges of cells closer than this (master units) are one edge.
constexpr int32_t kTableEdgeTolerance = 4;

// The distinct edges among values, each the first of a run of values within the tolerance.
std::vector<int32_t> DistinctEdges(std::vector<int32_t> values) {
    std::sort(values.begin(), values.end());
    std::vector<int32_t> edges;
    // Each value is measured against the first of its run, not its neighbour, so small steps
    // cannot chain into one wide edge. The values 0, 3, 5, 9 give the edges 0 and 5. The
    // subtraction is done in 64 bits because two far-apart 32-bit values could overflow.
    for (const int32_t v : values)
        if (edges.empty() || static_cast<int64_t>(v) - edges.back() > kTableEdgeTolerance) edges.push_back(v);
    return edges;
}

// The place of the edge run that value belongs to.
uint32_t EdgeIndex(const std::vector<int32_t> &edges, int32_t value) {
    // Finds the last edge not greater than the value: with edges 0 and 5, a 3 belongs to place 0
    // and a 9 to place 1.
    const auto it = std::upper_bound(edges.begin(), edges.end(), value);
    return it == edges.begin() ? 0 : static_cast<uint32_t>(it - edges.begin() - 1);
}

} // namespace

// Derives rows and columns from the positions of the cells alone: each distinct top is a row and
// each distinct left a column. A merged cell is entered only at its top left place, and the other
// places it covers stay empty.
TextTableLayout HostLayOutTable(const TextTable &table) {
    TextTableLayout layout;
    const size_t count = table.cells.size();
    std::vector<int32_t> lefts, tops;
    for (const DzBox &box : table.cells) {
        lefts.push_back(box.left);
        tops.push_back(box.top);
    }
    const std::vector<int32_t> columns = DistinctEdges(lefts), rows = DistinctEdges(tops);
    // Scattered cells could give almost as many rows and columns as there are cells, and so a huge
    // grid. Past the limit the table becomes one column with a row per cell. The product is taken
    // in 64 bits so that it cannot wrap below the limit.
    const bool grid = static_cast<uint64_t>(columns.size()) * rows.size() <= TextTableLayout::kTextTableMaxPlaces;
    layout.rows = static_cast<uint32_t>(grid ? rows.size() : count);
    layout.columns = grid ? static_cast<uint32_t>(columns.size()) : (count != 0 ? 1 : 0);
    layout.at.resize(static_cast<size_t>(layout.rows) * layout.columns);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t row = grid ? EdgeIndex(rows, table.cells[i].top) : static_cast<uint32_t>(i);
        const uint32_t column = grid ? EdgeIndex(columns, table.cells[i].left) : 0;
        layout.at[static_cast<size_t>(row) * layout.columns + column].push_back(static_cast<uint32_t>(i));
        // Filled in cell order, so placeOf has the same index as table.cells and a block's cell
        // can be looked up directly.
        layout.placeOf.emplace_back(row, column);
    }
    return layout;
}

// Joins the title blocks into one line and shrinks each stretch of white space to a single space,
// so "A", a line break and " B" become "A B". The space added after each block keeps two title
// blocks apart and is trimmed at the end.
std::string TextPage::Title() const {
    std::string title;
    for (const TextBlock &block : blocks) {
        if (block.part != TextPart::Title) continue;
        for (const char c : block.text) {
            const bool space = c == '\n' || c == '\t' || c == ' ' || c == '\v';
            if (space && (title.empty() || title.back() == ' ')) continue;
            title += space ? ' ' : c;
        }
        if (!title.empty() && title.back() != ' ') title += ' ';
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

std::string TextPage::OutlineTitle() const {
    std::string t;
    for (char c : Title()) t += (c == '\n' || c == '\t' || c == '\r' || c == '\v') ? ' ' : c;
    const size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    if (t.size() > 120) {
        // The limit is in bytes, so the cut moves back off UTF-8 continuation bytes. If a
        // three-byte character fills bytes 119 to 121, the cut goes from 120 to 119 and the whole
        // character is left out.
        size_t cut = 120;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t = t.substr(0, cut) + "...";
    }
    return t;
}

namespace {

const char *BulletName(TextBullet b) {
    return b == TextBullet::Symbol ? "symbol" : b == TextBullet::Number ? "number" : "none";
}

const char *PartName(TextPart p) {
    switch (p) {
    case TextPart::Title: return "title";
    case TextPart::Body: return "body";
    case TextPart::Subtitle: return "subtitle";
    case TextPart::Notes: return "notes";
    default: return "other";
    }
}

// ,"title":..,"blocks":[...] of one page.
void AppendJsonStructure(const TextPage &page, std::string &out) {
    const std::string title = page.Title();
    out += ",\"title\":";
    if (title.empty()) out += "null";
    else TraceAppendJsonString(out, title);
    std::vector<TextTableLayout> layouts;
    // One layout per table in the same order, so a block's table number less one selects its
    // layout.
    for (const TextTable &table : page.tables) layouts.push_back(HostLayOutTable(table));
    out += ",\"blocks\":[";
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        const TextBlock &block = page.blocks[i];
        if (i != 0) out += ',';
        out += "{\"text\":";
        TraceAppendJsonString(out, block.text);
        out += ",\"level\":" + std::to_string(block.level);
        out += ",\"bullet\":\"";
        out += BulletName(block.bullet);
        out += '"';
        if (block.bullet == TextBullet::Number) out += ",\"number\":" + std::to_string(block.number);
        out += ",\"placeholder\":\"";
        out += PartName(block.part);
        out += '"';
        if (block.table != 0 && block.table <= layouts.size() && block.cell < layouts[block.table - 1].placeOf.size()) {
            const auto place = layouts[block.table - 1].placeOf[block.cell];
            // The table index is written zero-based and so matches the position in the "tables"
            // array below.
            out += ",\"table\":" + std::to_string(block.table - 1) + ",\"row\":" + std::to_string(place.first) +
                   ",\"column\":" + std::to_string(place.second);
        }
        out += ",\"runs\":[";
        for (size_t r = 0; r < block.runs.size(); ++r) {
            const TextRun &run = block.runs[r];
            if (r != 0) out += ',';
            out += "{\"text\":";
            TraceAppendJsonString(out, run.text);
            out += run.bold ? ",\"bold\":true" : ",\"bold\":false";
            out += run.italic ? ",\"italic\":true" : ",\"italic\":false";
            out += run.underline ? ",\"underline\":true" : ",\"underline\":false";
            out += ",\"link\":";
            if (run.link.empty()) out += "null";
            else TraceAppendJsonString(out, run.link);
            out += '}';
        }
        out += "]}";
    }
    out += ']';
    // The tables, when the page has any: rows of cells' texts, the places a merged cell
    // covers besides empty.
    if (layouts.empty()) return;
    out += ",\"tables\":[";
    for (size_t t = 0; t < layouts.size(); ++t) {
        const TextTableLayout &layout = layouts[t];
        if (t != 0) out += ',';
        out += "{\"rows\":" + std::to_string(layout.rows) + ",\"columns\":" + std::to_string(layout.columns) +
               ",\"cells\":[";
        const std::vector<std::string> texts = page.CellTexts(static_cast<uint32_t>(t));
        for (uint32_t r = 0; r < layout.rows; ++r) {
            if (r != 0) out += ',';
            out += '[';
            for (uint32_t c = 0; c < layout.columns; ++c) {
                if (c != 0) out += ',';
                std::string text;
                // Several cells may share a place when their corners lie within the tolerance;
                // their texts are joined by line breaks. A place without cells is written as an
                // empty string.
                for (const uint32_t cell : layout.at[static_cast<size_t>(r) * layout.columns + c]) {
                    if (!text.empty()) text += '\n';
                    text += texts[cell];
                }
                TraceAppendJsonString(out, text);
            }
            out += ']';
        }
        out += "]}";
    }
    out += ']';
}

} // namespace

// Writes the page objects separated by commas but without the enclosing brackets, which are the
// caller's to add.
void TextCollector::AppendJsonPages(std::string &out) const {
    bool firstPage = true;
    for (const TextPage &page : pages_) {
        if (!firstPage) out += ',';
        firstPage = false;
        out += page.notes ? "{\"kind\":\"notes\",\"number\":" : "{\"kind\":\"slide\",\"number\":";
        out += std::to_string(page.number);
        // A slide of 0 means that no slide reference was read for the notes page, so the key is
        // left out.
        if (page.notes && page.slide != 0) out += ",\"slide\":" + std::to_string(page.slide);
        out += ",\"paragraphs\":[";
        bool first = true;
        for (const std::string &p : page.paragraphs) {
            if (!first) out += ',';
            first = false;
            TraceAppendJsonString(out, p);
        }
        out += ']';
        if (!page.hyperlinks.empty()) {
            out += ",\"hyperlinks\":[";
            for (size_t i = 0; i < page.hyperlinks.size(); ++i) {
                if (i != 0) out += ',';
                out += "{\"text\":";
                TraceAppendJsonString(out, page.hyperlinks[i].first);
                out += ",\"address\":";
                TraceAppendJsonString(out, page.hyperlinks[i].second);
                out += '}';
            }
            out += ']';
        }
        AppendJsonStructure(page, out);
        out += '}';
    }
}

void TextCollector::AppendPlain(std::string &out) const {
    for (const TextPage &page : pages_) {
        // Notes are headed by the slide they belong to when it is known, and otherwise by their
        // own count.
        if (page.notes && page.slide != 0) {
            out += "--- notes of slide " + std::to_string(page.slide);
        } else {
            out += page.notes ? "--- notes " : "--- slide ";
            out += std::to_string(page.number);
        }
        out += '\n';
        for (const std::string &p : page.paragraphs) {
            out += p;
            out += '\n';
        }
        out += '\n';
    }
}

// Compares with page.number, which slides and notes count separately, so 2 keeps both the second
// slide and the second notes page. Kept pages retain their order and numbers, and an empty set
// removes everything. Use it after the last call: open links recognise their page by the number of
// pages.
void TextCollector::KeepOnly(const std::set<uint32_t> &numbers) {
    std::vector<TextPage> kept;
    for (TextPage &p : pages_)
        if (numbers.count(p.number) != 0) kept.push_back(std::move(p));
    pages_ = std::move(kept);
}
