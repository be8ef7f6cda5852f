// The text of the pages as Markdown: what `ppt97 text --format markdown` prints.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "host/host.h"

namespace {

constexpr uint32_t kDeepestLevel = 8; // deeper paragraphs are listed at this depth
constexpr const char *kSpaces = " \t\n\v";

bool IsWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (static_cast<unsigned char>(c) & 0x80) != 0;
}

// Text with the characters that would start Markdown markup escaped; tabs as spaces, line
// breaks as hard breaks followed by `indent`. An underscore inside a word is left alone.
void AppendEscaped(std::string &out, std::string_view text, const std::string &indent) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': case '*': case '`': case '[': case ']': case '<': case '>': case '#': case '|':
            out += '\\';
            out += c;
            break;
        case '_':
            if (i != 0 && i + 1 < text.size() && IsWordChar(text[i - 1]) && IsWordChar(text[i + 1])) out += c;
            else out += "\\_";
            break;
        case '\t': case '\v': out += ' '; break;
        case '\r': break;
        case '\n': out += "\\\n" + indent; break;
        default: out += c;
        }
    }
}

// One run: emphasis markers around its text, its spaces at either end left outside them.
void AppendRun(std::string &out, const TextRun &run, const std::string &indent) {
    std::string_view text = run.text;
    const char *marks = run.bold && run.italic ? "***" : run.bold ? "**" : run.italic ? "*" : "";
    const size_t first = text.find_first_not_of(kSpaces);
    if (*marks == 0 || first == std::string_view::npos) {
        AppendEscaped(out, text, indent);
        return;
    }
    const size_t last = text.find_last_not_of(kSpaces);
    AppendEscaped(out, text.substr(0, first), indent);
    out += marks;
    AppendEscaped(out, text.substr(first, last + 1 - first), indent);
    out += marks;
    AppendEscaped(out, text.substr(last + 1), indent);
}

// A link's address inside (...): in angle brackets when it holds spaces or brackets.
void AppendAddress(std::string &out, const std::string &address) {
    const bool plain = address.find_first_of(" ()<>\t\n") == std::string::npos && !address.empty();
    if (!plain) out += '<';
    for (const char c : address) {
        if (c == '<' || c == '>' || c == '\n' || c == '\r') continue;
        out += c;
    }
    if (!plain) out += '>';
}

// A paragraph's runs, consecutive runs under one link inside one [...](address). Runs that
// Markdown shows alike (underline aside) are joined first, and the paragraph's spaces at
// either end dropped: leading spaces would make it a code block.
void AppendRuns(std::string &out, const TextBlock &block, const std::string &indent) {
    std::vector<TextRun> runs;
    for (const TextRun &run : block.runs) {
        if (!runs.empty() && runs.back().bold == run.bold && runs.back().italic == run.italic &&
            runs.back().link == run.link)
            runs.back().text += run.text;
        else
            runs.push_back(run);
    }
    while (!runs.empty()) {
        std::string &text = runs.front().text;
        text.erase(0, std::min(text.find_first_not_of(kSpaces), text.size()));
        if (!text.empty()) break;
        runs.erase(runs.begin());
    }
    while (!runs.empty()) {
        std::string &text = runs.back().text;
        const size_t last = text.find_last_not_of(kSpaces);
        text.erase(last == std::string::npos ? 0 : last + 1);
        if (!text.empty()) break;
        runs.pop_back();
    }
    for (size_t i = 0; i < runs.size();) {
        const std::string &link = runs[i].link;
        size_t end = i;
        while (end < runs.size() && runs[end].link == link) ++end;
        if (!link.empty()) out += '[';
        for (; i < end; ++i) AppendRun(out, runs[i], indent);
        if (!link.empty()) {
            out += "](";
            AppendAddress(out, link);
            out += ')';
        }
    }
}

bool IsBlank(const TextBlock &block) {
    return block.text.find_first_not_of(" \t\n\v\r") == std::string::npos;
}

// One thing of a page as Markdown writes it: a paragraph, a table (in place of its cells'
// paragraphs) or a picture.
struct Item {
    const TextBlock *block = nullptr;
    uint32_t table = 0; // 1 + the table's place among the page's tables
    const MarkdownPicture *picture = nullptr;
};

// A table's cells' paragraphs, each cell's on one line: line breaks and paragraph ends as
// <br>, blank paragraphs left out; '|' is escaped with the other markup characters.
std::vector<std::string> CellsMarkdown(const TextPage &page, uint32_t table) {
    std::vector<std::string> cells(page.tables[table].cells.size());
    for (const TextBlock &block : page.blocks) {
        if (block.table != table + 1 || block.cell >= cells.size() || IsBlank(block)) continue;
        std::string line;
        AppendRuns(line, block, "");
        for (size_t at = line.find("\\\n"); at != std::string::npos; at = line.find("\\\n", at))
            line.replace(at, 2, "<br>");
        std::string &text = cells[block.cell];
        if (!text.empty()) text += "<br>";
        text += line;
    }
    return cells;
}

// A table as a Markdown table, its first row the header row; nothing for a table whose cells
// are all empty.
void AppendTable(std::string &out, const TextPage &page, uint32_t table) {
    const TextTableLayout layout = HostLayOutTable(page.tables[table]);
    const std::vector<std::string> cells = CellsMarkdown(page, table);
    bool any = false;
    for (const std::string &c : cells) any = any || !c.empty();
    if (!any) return;
    for (uint32_t r = 0; r < layout.rows; ++r) {
        out += '|';
        for (uint32_t c = 0; c < layout.columns; ++c) {
            std::string text;
            for (const uint32_t cell : layout.at[static_cast<size_t>(r) * layout.columns + c]) {
                if (cells[cell].empty()) continue;
                if (!text.empty()) text += "<br>";
                text += cells[cell];
            }
            out += text.empty() ? " |" : ' ' + text + " |";
        }
        out += '\n';
        if (r == 0) {
            out += '|';
            for (uint32_t c = 0; c < layout.columns; ++c) out += " --- |";
            out += '\n';
        }
    }
}

// Paragraphs as Markdown blocks: bulleted and numbered ones as list items nested by level
// (two spaces a level), others as paragraphs; tables and pictures as blocks of their own.
// Blank paragraphs are left out; a blank line parts the texts and every paragraph from a list.
void AppendItems(std::string &out, const TextPage &page, const std::vector<Item> &items) {
    bool inList = false;
    bool any = false;
    uint32_t shape = 0;
    for (const Item &it : items) {
        if (it.table != 0 || it.picture != nullptr) {
            std::string block;
            if (it.table != 0) {
                AppendTable(block, page, it.table - 1);
            } else {
                block = "![picture " + std::to_string(it.picture->number) + "](";
                AppendAddress(block, it.picture->path);
                block += ")\n";
            }
            if (block.empty()) continue;
            if (any) out += '\n';
            out += block;
            any = true;
            inList = false;
            continue;
        }
        const TextBlock *block = it.block;
        if (IsBlank(*block)) continue;
        const bool item = block->bullet != TextBullet::None;
        const uint32_t level = std::min(block->level, kDeepestLevel);
        if (any && (!item || !inList || block->shape != shape)) out += '\n';
        any = true;
        shape = block->shape;
        inList = item;
        if (!item) {
            AppendRuns(out, *block, "");
            out += '\n';
            continue;
        }
        const std::string indent(2 * level, ' ');
        const std::string marker =
            block->bullet == TextBullet::Number ? std::to_string(block->number) + ". " : "- ";
        out += indent + marker;
        AppendRuns(out, *block, indent + std::string(marker.size(), ' '));
        out += '\n';
    }
}

// The page's things that pass `take`, in page order: a table where its first paragraph
// stands, and, when paths are given, each picture after the paragraphs written before it.
template <typename Take>
std::vector<Item> ItemsOf(const TextPage &page, const std::map<uint32_t, MarkdownPicture> *pictures, Take take) {
    std::vector<Item> items;
    std::vector<bool> placed(page.tables.size());
    size_t nextPicture = 0;
    auto picturesBefore = [&](size_t blockIndex) {
        if (pictures == nullptr) return;
        for (; nextPicture < page.pictures.size() && page.pictures[nextPicture].afterBlocks <= blockIndex; ++nextPicture) {
            const auto found = pictures->find(page.pictures[nextPicture].handle);
            if (found != pictures->end()) items.push_back(Item{nullptr, 0, &found->second});
        }
    };
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        const TextBlock &block = page.blocks[i];
        if (!take(block)) continue;
        picturesBefore(i);
        if (block.table != 0 && block.table <= page.tables.size()) {
            if (!placed[block.table - 1]) items.push_back(Item{nullptr, block.table, nullptr});
            placed[block.table - 1] = true;
            continue;
        }
        items.push_back(Item{&block, 0, nullptr});
    }
    picturesBefore(page.blocks.size());
    return items;
}

// The slide a notes page belongs to, 0 when it does not say.
uint32_t SlideOf(const TextPage &page) { return page.slide; }

void AppendNotes(std::string &out, const TextPage &notes) {
    std::string quoted;
    AppendItems(quoted, notes, ItemsOf(notes, nullptr, [](const TextBlock &) { return true; }));
    if (quoted.empty()) return;
    out += "\nNotes\n\n";
    size_t start = 0;
    while (start < quoted.size()) {
        size_t end = quoted.find('\n', start);
        if (end == std::string::npos) end = quoted.size();
        out += end == start ? ">" : "> ";
        out.append(quoted, start, end - start);
        out += '\n';
        start = end + 1;
    }
}

void AppendMarkdown(const std::vector<TextPage> &pages, const std::map<uint32_t, MarkdownPicture> *pictures,
                    std::string &out) {
    std::set<uint32_t> slides;
    for (const TextPage &page : pages)
        if (!page.notes) slides.insert(page.number);
    for (const TextPage &page : pages) {
        if (page.notes) continue;
        if (!out.empty()) out += '\n';
        out += "## Slide " + std::to_string(page.number);
        const std::string title = page.Title();
        if (!title.empty()) {
            out += ": ";
            AppendEscaped(out, title, "");
        }
        out += '\n';
        // The body and subtitle first, then the other texts, tables and pictures, each in
        // page order.
        auto lead = [](const TextBlock &b) {
            return b.table == 0 && (b.part == TextPart::Body || b.part == TextPart::Subtitle);
        };
        std::vector<Item> items = ItemsOf(page, nullptr, lead);
        const std::vector<Item> others = ItemsOf(page, pictures, [&](const TextBlock &b) {
            return !lead(b) && (b.part != TextPart::Title || b.table != 0);
        });
        items.insert(items.end(), others.begin(), others.end());
        std::string body;
        AppendItems(body, page, items);
        if (!body.empty()) out += '\n' + body;
        for (const TextPage &notes : pages)
            if (notes.notes && SlideOf(notes) == page.number) AppendNotes(out, notes);
    }
    // Notes pages that name no slide, or one not written, come after the slides.
    for (const TextPage &notes : pages) {
        if (!notes.notes || slides.count(SlideOf(notes)) != 0) continue;
        std::string section;
        AppendNotes(section, notes);
        if (section.empty()) continue;
        if (!out.empty()) out += '\n';
        out += "## Notes " + std::to_string(notes.number) + '\n' + section;
    }
}

} // namespace

void HostAppendMarkdown(const std::vector<TextPage> &pages, std::string &out) { AppendMarkdown(pages, nullptr, out); }

void HostAppendMarkdown(const std::vector<TextPage> &pages, const std::map<uint32_t, MarkdownPicture> &picturePaths,
                        std::string &out) {
    AppendMarkdown(pages, &picturePaths, out);
}
