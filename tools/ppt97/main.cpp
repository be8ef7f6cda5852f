// ppt97: reads PowerPoint 97-2003 presentations through dozud_iz97.so as an engine does and
// prints what the filter says: the full trace of its calls, a summary per file, or the pages
// drawn as pictures.
#include <dirent.h>
#include <fcntl.h>
#if DZ_TOOL_RENDER
#include <glib.h>
#endif
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/render/picture_store.h"
#if DZ_TOOL_RENDER
#include "host/render/render.h"
#endif

// The project version, given by the build.
#ifndef DZ_VERSION
#define DZ_VERSION "unknown"
#endif

namespace {

// Reads decks through a loaded filter library and writes a trace, a JSON summary, their text,
// drawn pages or the pictures they store. main picks the command, fills an Options, loads the
// filter and copies standard input to a temporary file before a deck is opened. Each file then
// takes the same path: open the compound file, drive it into a sink, ask for damage, close it, and
// turn the outcome into an exit code. Render spreads decks over forked worker processes, info and
// text over threads, and both hold back what they print until the files before it are done.
constexpr int kExitOk = 0;
// The numbers are also a ranking, since results of several files or deck shares are merged with
// std::max: a run with a damaged file (2) and a refused one (3) ends with 3. A new code has to be
// placed with that order in mind.
constexpr int kExitUsage = 1;
constexpr int kExitUnreadable = 2;
constexpr int kExitRefused = 3;
constexpr int kExitHostCheck = 4;
// A damaged file shares the code of one that cannot be read: a stream cut short, or a deck
// whose drawing ended the process that drew it.
constexpr int kExitDamaged = kExitUnreadable;

// The help texts are printed with fputs, not as a printf format, so a percent sign in them stands
// for itself and must not be doubled.
const char kMainHelp[] =
    "Usage: ppt97 COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Reads PowerPoint 97-2003 presentations (.ppt, OLE2 compound documents) through the\n"
    "filter dozud_iz97.so, calling it as a document engine does, and prints what it reports.\n"
    "\n"
    "Commands:\n"
    "  trace FILE...   the JSON Lines trace of every entry-point call and output call\n"
    "  info FILE...    one JSON object per file: file type, open result, slides and notes\n"
    "                  pages, slide size, sections with their page bounds and units,\n"
    "                  declared fonts, document properties, hyperlinks\n"
    "  text FILE...    the text of every slide and notes page, as plain text or JSON\n"
    "  render -o DIR FILE...\n"
    "                  every slide drawn as PNG, SVG or PDF, with an index page\n"
    "  pictures [-o DIR] FILE...\n"
    "                  every picture of the deck's picture store as a file of its kind\n"
    "\n"
    "A FILE of - is the deck on standard input.\n"
    "Run 'ppt97 COMMAND --help' for the options of a command.\n"
    "'ppt97 --version' prints the version.\n"
    "\n"
    "Exit codes (with several files, the highest code of any file):\n"
    "  0  every document was read to the end\n"
    "  1  usage error, or the filter library cannot be loaded\n"
    "  2  a file is damaged: it cannot be read as a compound document, one of its streams\n"
    "     ends before the size its directory gives, or drawing it ended the process that\n"
    "     drew it (a picture a drawing library cannot handle); the message names the file\n"
    "  3  the filter refused a file; the message gives the code and its meaning:\n"
    "     -4 encrypted, -5 not a presentation, -2 internal error\n"
    "  4  a host-side check failed: trace --check, trace --save-restore, or a filter that\n"
    "     does not end a section or the document within the host's bounds or that calls\n"
    "     back with user words other than the host's; render: a page that could not be\n"
    "     drawn or written (the message names the file and the system's reason)\n";

// The four switches --polls, --interrupt-every, --save-restore and --check are taken by
// ParseOptions for trace alone; with another command they end as unknown options. The limits and
// names given here are repeated by hand in ParseOptions, so a change there needs one here.
const char kTraceHelp[] =
    "Usage: ppt97 trace [OPTIONS] FILE...\n"
    "\n"
    "Writes the JSON Lines trace to standard output: one line per entry-point call\n"
    "({\"ep\":\"open\",\"ret\":0}, then \"section\", \"read\" and \"close\"; each line follows\n"
    "the output of its call) and one line per output call\n"
    "({\"rt\":ID,\"fn\":\"SoName\",\"a\":[arguments]}), with strings as JSON strings,\n"
    "structures passed by address as \"p\":[32-bit words], handles the host gave as \"h\":N,\n"
    "and vector records as {\"rt\":38,\"fn\":\"SoVectorRecord\",\"code\":C,\"p\":[...]}.\n"
    "With several files, each file's trace starts with a line {\"file\":\"PATH\"}; progress\n"
    "and errors go to standard error.\n"
    "\n"
    "Options:\n"
    "  --polls              show the polls (SoBreak with code 10) too; an interrupting answer\n"
    "                       shows as \"ret\":1\n"
    "  --interrupt-every N  answer every Nth poll with 1 (N >= 1); the filter returns from the\n"
    "                       read and the host calls read again to continue, as an engine does\n"
    "  --save-restore       after each section call, save the position (VwStreamTell, then\n"
    "                       VwGetData); after the last section, restore each saved position\n"
    "                       in reverse order (VwSetData, VwStreamSeek), read that section again\n"
    "                       and compare with its first read; a difference exits with 4.\n"
    "                       The printed trace is the plain one.\n"
    "  --check              check the nesting of the vector records: paths 778...779, point\n"
    "                       lists 775, 787..., 776 whose points add up to the count of 775,\n"
    "                       transforms 782/783 balanced like brackets, text frames 804/805 and\n"
    "                       texts 1024/1025 in order, payload sizes; a violation is reported\n"
    "                       on standard error with its line in the file's trace (the open\n"
    "                       line is 1, polls not counted) and exits with 4\n"
    "  --type ID            open with this file-type id: 0x0638 (Dual PowerPoint 95/97),\n"
    "                       0x062D (PowerPoint 97/98) or 0x0640 (PowerPoint 2000). Default:\n"
    "                       0x0638 when the file holds the storage PP97_DUALSTORAGE, else 0x062D\n"
    "  --filter PATH        the filter library to load (default: dozud_iz97.so\n"
    "                       beside ppt97, else the installed ../lib/dozud_iz97/dozud_iz97.so\n"
    "                       from the directory of ppt97)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit codes: 0 read to the end; 1 usage error or the filter cannot be loaded; 2 not\n"
    "readable as a compound document, or a stream that ends early (damaged); 3 refused by\n"
    "the filter (-4 encrypted, -5 not a presentation, -2 internal); 4 a host-side check\n"
    "failed. With several files, the highest code of any file.\n";

// The object of a file that cannot be opened has only "file" and "error": InfoFile returns before
// the filter is called, so there is no file type or open result to give. A refused file has those
// two as well, but none of the collected members.
const char kInfoHelp[] =
    "Usage: ppt97 info [OPTIONS] FILE...\n"
    "\n"
    "Reads each file to the end and writes one JSON object per file, one per line:\n"
    "  {\"file\":PATH,\"fileType\":ID,\"open\":RESULT,\"sections\":N,\"slides\":N,\n"
    "   \"notesPages\":N,\"slideSize\":{\"width\":..,\"height\":..,\"widthInches\":..,\n"
    "   \"heightInches\":..},\"pages\":[{\"index\":I,\"notes\":BOOL,\"bounds\":{\"left\":..,\"top\":..,\"right\":..,\n"
    "   \"bottom\":..},\"units\":{\"x\":..,\"y\":..}}...],\"fonts\":[NAME...],\n"
    "   \"properties\":{\"title\":..,\"author\":..,...},\n"
    "   \"hyperlinks\":[{\"name\":..,\"target\":..}...]}\n"
    "Slides and notes pages are the sections by their notes flag; the slide size (master\n"
    "units, 576 to the inch, and inches) is that of the first slide section's header.\n"
    "A section without a section header has \"bounds\":null and \"units\":null. Properties\n"
    "carry the standard names (title, subject, author, keywords, comments, lastAuthor,\n"
    "revision, category, manager, company) and user-defined ones their own; values are\n"
    "strings, numbers, booleans, dates in ISO 8601, or null for a value type not reported.\n"
    "Hyperlinks are the document's, in the order declared, each with its friendly name\n"
    "(its target when it has none) and its target; the data links of pictures are not\n"
    "hyperlinks and are not listed.\n"
    "A file that cannot be read or that the filter refuses gets an object with an \"error\"\n"
    "message.\n"
    "\n"
    "Options:\n"
    "  --type ID            open with this file-type id (0x0638, 0x062D or 0x0640); default\n"
    "                       as for trace\n"
    "  --jobs N             read N files at a time on as many threads, 1 to 256 (default:\n"
    "                       the machine's cores); the output keeps the order of the files\n"
    "                       given\n"
    "  --filter PATH        the filter library to load (default: dozud_iz97.so\n"
    "                       beside ppt97, else the installed ../lib/dozud_iz97/dozud_iz97.so\n"
    "                       from the directory of ppt97)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit codes as for trace: 0, 1, 2, 3 (refused), 4 (the filter did not end within the\n"
    "host's bounds); with several files, the highest.\n";

// ParseOptions checks --pictures against the format only after the last argument, so the two
// options can come in either order.
const char kTextHelp[] =
    "Usage: ppt97 text [OPTIONS] FILE...\n"
    "\n"
    "Writes the text of every section in section order, slides and then notes pages, as\n"
    "the filter reports it: the characters of each text frame, tabs, line breaks and\n"
    "paragraph ends, in UTF-8 whatever the document's character sets. Bullets are left\n"
    "out, and so are the document's properties. A linked run of text, or the text of a\n"
    "linked shape, is followed by ' <target>'; an automatic date field shows today's date\n"
    "and time in the field's format and the language of its text (see --date).\n"
    "\n"
    "Plain text (the default): a line '--- slide N' or '--- notes N' before each section\n"
    "(slides and notes pages each counted from 1), each paragraph on a line of its own (a\n"
    "line break inside a paragraph starts a new line), tabs as tabs, and a blank line after\n"
    "the section. With several files, a line '=== PATH' comes before each file's text, and\n"
    "'=== PATH: failed: REASON' stands for a file that could not be read.\n"
    "\n"
    "JSON: one object per file and line,\n"
    "  {\"file\":PATH,\"pages\":[{\"kind\":\"slide\",\"number\":1,\n"
    "   \"paragraphs\":[\"Title\",\"First point\"]},{\"kind\":\"notes\",\"number\":1,\n"
    "   \"paragraphs\":[]}]}\n"
    "A page with links also has \"hyperlinks\":[{\"text\":..,\"address\":..}...]. Each page\n"
    "also has \"title\" (its title placeholder's text, or null) and \"blocks\": per paragraph\n"
    "{\"text\",\"level\",\"bullet\" (none, symbol, number; a number also \"number\"),\n"
    "\"placeholder\" (title, body, subtitle, notes, other),\n"
    "\"runs\":[{\"text\",\"bold\",\"italic\",\"underline\",\"link\"}]}; a paragraph of a\n"
    "table's cell also \"table\" (its place in \"tables\"), \"row\" and \"column\"; a page\n"
    "with tables has \"tables\":[{\"rows\",\"columns\",\"cells\":[[TEXT...]...]}], laid out\n"
    "from the cells' rectangles.\n"
    "A file that cannot be read or that the filter refuses gets an object with an\n"
    "\"error\" message.\n"    "\n"
    "Markdown: per slide '## Slide N: TITLE' ('## Slide N' without a title), its body and\n"
    "subtitle, then its other texts: bullets as '-' items nested by level, numbered\n"
    "paragraphs as '1.' items, bold and italic runs, links as [text](address), tables as\n"
    "Markdown tables (the first row the header); then the slide's notes as a quote block\n"
    "under a line 'Notes'. With several files, a line '# PATH' comes before each file's text.\n"
    "\n"
    "Options:\n"
    "  --format F           plain (default), json or markdown\n"
    "  --pictures DIR       with markdown: write the pictures the slides show into DIR as\n"
    "                       'pictures' writes them (DIR/STEM/ for several files) and link\n"
    "                       each where it stands: ![picture N](DIR/picture-00N.ext)\n"
    "  --pages LIST         only these slides, and the notes pages of the same numbers, by\n"
    "                       number: 1,3-5; numbers beyond the deck are named in a warning\n"
    "  --date YYYY-MM-DD    the day automatic date fields show (at 00:00 UTC); default:\n"
    "                       SOURCE_DATE_EPOCH (seconds since 1970, shown in UTC) when it is\n"
    "                       set, else the clock in the local time zone\n"
    "  --type ID            open with this file-type id (0x0638, 0x062D or 0x0640); default\n"
    "                       as for trace\n"
    "  --jobs N             read N files at a time on as many threads, 1 to 256 (default:\n"
    "                       the machine's cores); the output keeps the order of the files\n"
    "                       given\n"
    "  --filter PATH        the filter library to load (default: dozud_iz97.so\n"
    "                       beside ppt97, else the installed ../lib/dozud_iz97/dozud_iz97.so\n"
    "                       from the directory of ppt97)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit codes as for trace: 0, 1, 2, 3 (refused), 4 (the filter did not end within the\n"
    "host's bounds, or a picture of --pictures could not be written); with several files,\n"
    "the highest. The text of the other files is still written.\n";

// The options for format, size, notes, progress and index are compiled in only with
// DZ_TOOL_RENDER. Without it main hands the whole command line to the separate renderer before
// parsing, and that program prints this text.
const char kRenderHelp[] =
    "Usage: ppt97 render [OPTIONS] -o DIR FILE...\n"
    "\n"
    "Draws the pages of each file from the filter's vector records with Cairo, as an\n"
    "engine's viewer shows them: shapes, lines and line ends, fills (solid, pattern,\n"
    "gradient, picture), transforms and pictures (JPEG, PNG, DIB, WMF, EMF, PICT), and the\n"
    "text laid out with Pango in its frames: fonts by the document's names through\n"
    "fontconfig, sizes, colours, styles, alignment, indents, spacing, tab stops, bullets,\n"
    "wrapping, anchoring, vertical and turned text. Text in PDF and SVG can be selected\n"
    "and searched; hyperlinked text (in a PDF also a hyperlinked shape) links to its web\n"
    "or mail address. A picture that cannot be drawn (damaged data, a linked file, which\n"
    "is never opened) becomes a grey box with a cross and one warning line on standard\n"
    "error naming the page and the kind; a metafile of more work than a picture may cost\n"
    "is drawn up to that bound, with a warning line.\n"
    "\n"
    "Files are drawn by worker processes, up to --jobs at a time, each drawing one file\n"
    "after another: a picture that makes a drawing library abort costs the deck its worker\n"
    "was drawing (exit code 2), never the other files or the index page. Every file is\n"
    "written under a temporary name in its directory and renamed when complete; one that\n"
    "cannot be written (a full disk) is removed, named in a message with the system's\n"
    "reason, and the others go on.\n"
    "\n"
    "PNG and SVG write one file per page, DIR/slide-001.png, DIR/slide-002.png, ... in\n"
    "section order (with --notes also DIR/notes-001.png, ...); PDF writes DIR/STEM.pdf\n"
    "with every slide and then, with --notes, every notes page, each page of its section's\n"
    "size, the deck's title, author, subject, keywords and creation date, and an outline\n"
    "entry per slide with its first line of text. With several files, each file's pages\n"
    "go to DIR/STEM/; a file that cannot be read leaves no directory. DIR/index.html has\n"
    "a section per file, headed by its name with its title beside it: every page as a\n"
    "thumbnail linking to the full picture (PDF: a link to the page), each notes page\n"
    "beside its slide, and for a file that was not drawn, the reason. DIR is made when\n"
    "missing. With -o -, the PDF, or the one PNG or SVG page that --pages selects, goes to\n"
    "standard output, and no index is written.\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR     the directory to write to (required); - for standard output\n"
    "  --format F           png (default), svg or pdf\n"
    "  --dpi N              resolution of PNG pages, 1 to 2400 (default 96)\n"
    "  --width N            PNG pages N pixels wide (1 to 16384), proportions kept\n"
    "  --height N           PNG pages N pixels high; with --width, the page fits in both\n"
    "  --pages LIST         only these slides, by number: 1,3-5 (with --notes, the notes\n"
    "                       pages of the same numbers); numbers beyond the deck are named\n"
    "                       in a warning\n"
    "  --notes              draw the notes pages too\n"
    "  --date YYYY-MM-DD    the day automatic date fields show (at 00:00 UTC); default:\n"
    "                       SOURCE_DATE_EPOCH (seconds since 1970, shown in UTC) when it is\n"
    "                       set, else the clock in the local time zone\n"
    "  --jobs N             draw N files at a time, in as many worker processes, 1 to 256\n"
    "                       (default: the machine's cores); the largest files start first\n"
    "  --progress           show progress on standard error even when it is not a\n"
    "                       terminal: a line per deck done ([3/40] deck.ppt: 31 pages,\n"
    "                       0.4 s); on a terminal, always, one line that follows the\n"
    "                       decks, pages and the time left; and a summary at the end\n"
    "  --no-index           write no index page (and for PDF no thumbnails): the pages\n"
    "                       alone, as a conversion to PDF wants them\n"
    "  --type ID            open with this file-type id (0x0638, 0x062D or 0x0640); default\n"
    "                       as for trace\n"
    "  --filter PATH        the filter library to load (default: dozud_iz97.so\n"
    "                       beside ppt97, else the installed ../lib/dozud_iz97/dozud_iz97.so\n"
    "                       from the directory of ppt97)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit codes as for trace: 0 every page written; 1 usage error, the filter cannot be\n"
    "loaded, or DIR cannot be made; 2 damaged: not readable as a compound document, a\n"
    "stream that ends early, or a deck whose drawing ended its process; 3 refused by\n"
    "the filter; 4 the filter did not end within the host's bounds, or a page could not\n"
    "be drawn or written (the other pages are still written). With several files, the\n"
    "highest code of any file.\n";

// The "bytes" and "path" members follow from whether a file was written: PicturesFile sets them to
// 0 and null together whenever the path came back empty, whatever the cause.
const char kPicturesHelp[] =
    "Usage: ppt97 pictures [OPTIONS] FILE...\n"
    "\n"
    "Writes every picture of each deck's picture store, in store order, as a file of its own\n"
    "kind: DIR/picture-001.jpg, .png, .bmp (a DIB with the bitmap file header added), .wmf\n"
    "(with a placeable header made from the store's metafile header), .emf, .pict (after\n"
    "512 bytes of header space). JPEG and PNG files hold exactly the bytes the deck stores;\n"
    "compressed metafiles are inflated. With several files, each deck's pictures go to\n"
    "DIR/STEM/. DIR is made when missing.\n"
    "\n"
    "Prints one JSON line per picture of the store:\n"
    "  {\"file\":PATH,\"picture\":1,\"kind\":\"jpeg\",\"bytes\":N,\"path\":\"DIR/picture-001.jpg\",\n"
    "   \"used\":true}\n"
    "kind is jpeg, png, dib, wmf, emf or pict; an empty slot of the store keeps its number and\n"
    "has kind \"empty\", a picture of a kind the filter does not know has \"unknown\"; neither\n"
    "writes a file (\"path\":null, \"bytes\":0), nor does a picture whose data is damaged,\n"
    "which has an \"error\" as well; a file that cannot be written has \"path\":null and its\n"
    "\"error\". bytes is the size of the file written; used says whether\n"
    "some shape or fill of the deck shows the picture. A deck without a Pictures stream\n"
    "prints nothing.\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR     the directory to write to (default: the current directory)\n"
    "  --type ID            open with this file-type id (0x0638, 0x062D or 0x0640); default\n"
    "                       as for trace\n"
    "  --filter PATH        the filter library to load (default: dozud_iz97.so beside ppt97)\n"
    "  -h, --help           this text\n"
    "\n"
    "Exit codes as for trace: 0 every picture written; 1 usage error, the filter cannot be\n"
    "loaded, or DIR cannot be made; 2 not readable as a compound document; 3 refused by the\n"
    "filter; 4 the filter did not end within the host's bounds, or a file could not be\n"
    "written. With several files, the highest code of any file.\n";

// The file being read on this thread, for the messages of the libraries it calls.
thread_local const char *gCurrentFile = "";
// Where this thread's messages about its file go: standard error, or, when several files are
// read at once, the file's own buffer, written after the messages of the files before it.
thread_local FILE *tMessages = nullptr;
// Code that runs on the reading threads has to print through this and not through stderr directly,
// or its messages would appear before those of files given earlier. ReadFileBuffered sets
// tMessages for the time of one file.
FILE *Messages() { return tMessages != nullptr ? tMessages : stderr; }

// The drawing libraries report trouble with a picture or a font through the GLib log, at times
// in dozens of assertion lines for one picture. GLib's own are kept per file: dropped when the
// tool says itself what is wrong with the file, else summed up in one message of the tool's own.
// (The reading commands load no GLib: the compound file is read by the host itself.)
struct LibraryLog {
    // Only the first text is kept, and the later ones are just counted, so a picture that raises
    // hundreds of messages costs no more memory than one that raises a single message.
    std::string first;
    size_t count = 0;
};
// One log per thread, as a file is read from start to end on a single thread. FlushLibraryMessages
// has to run after each file, or its count would be charged to the next file on the same thread.
thread_local LibraryLog tLibraryLog;

#if DZ_TOOL_RENDER
// Serves both as GLib's default log handler and as the target of LogWriter, so plain and
// structured log calls are treated alike. Messages of GLib's own domains are collected for the end
// of the file; those of other libraries are printed at once under the name of the current file.
void LogMessage(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
    // The level is a set of bits, so it is tested with a mask; warnings, criticals and errors
    // pass.
    if ((level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_MESSAGE)) != 0) return;
    const std::string d = domain != nullptr ? domain : "";
    const std::string text = message != nullptr ? message : "";
    // The prefix test takes in the related domains too, such as GLib-GObject and GLib-GIO, and not
    // just the domain GLib itself.
    if (d.rfind("GLib", 0) == 0) {
        // The count is tested before it is raised, so the text is stored for the first message and
        // left alone for the ones after it.
        if (tLibraryLog.count++ == 0) tLibraryLog.first = text;
        return;
    }
    std::fprintf(Messages(), "ppt97: %s: %s: %s\n", gCurrentFile, d.empty() ? "library" : d.c_str(),
                 text.c_str());
}

// Structured log records (g_log_structured) take the same way.
GLogWriterOutput LogWriter(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer) {
    const char *domain = nullptr, *message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        // A negative length is GLib's mark for a zero-terminated string. A field with an explicit
        // length may lack the terminator or hold binary data, so it is not taken as text; domain
        // or message then stays null, which LogMessage turns into an empty string.
        if (fields[i].length < 0 && std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
            domain = static_cast<const char *>(fields[i].value);
        else if (fields[i].length < 0 && std::strcmp(fields[i].key, "MESSAGE") == 0)
            message = static_cast<const char *>(fields[i].value);
    }
    LogMessage(domain, level, message, nullptr);
    // Reports the record as dealt with even when LogMessage dropped or only counted it, so GLib
    // takes it for written.
    return G_LOG_WRITER_HANDLED;
}
#endif

// Ends a file's library messages: one line unless the tool already told what is wrong.
void FlushLibraryMessages(const std::string &file, bool told) {
    // The log is taken out and reset before the test below, so the next file on this thread starts
    // from zero even when nothing is printed for this one.
    LibraryLog log = std::move(tLibraryLog);
    tLibraryLog = LibraryLog{};
    // With told set, the caller has already given the reason the file failed, and the library's
    // complaint would only repeat it. For three collected messages the line below shows the first
    // followed by "(and 2 more)".
    if (log.count == 0 || told) return;
    std::fprintf(Messages(), "ppt97: %s: a library reports: %s%s\n", file.c_str(),
                 log.first.c_str(),
                 log.count > 1 ? (" (and " + std::to_string(log.count - 1) + " more)").c_str() : "");
}

// ParseOptions sets the value from the first argument. ReadFile covers the first three, while
// Render and Pictures have their own loops over the files.
enum class Command { Trace, Info, Text, Render, Pictures };

// Standard input ("-") is copied to a temporary file first: the compound-file reader needs to
// seek. The copy is removed at the end.
std::string gStdinCopy;
// Files are opened through this, while messages and JSON keep the name as given, so standard input
// appears as "-" and not as the temporary path. The pointer belongs to file or to gStdinCopy and
// is good only as long as that string is unchanged.
const char *OpenPath(const std::string &file) {
    return file == "-" ? gStdinCopy.c_str() : file.c_str();
}
// Copies until the input ends, the first eight bytes turn out not to be the signature, or the
// limit is passed. The middle case still returns true: the short copy is left for the
// compound-file reader to reject with its own message. Input of fewer than eight bytes is never
// compared and is copied whole.
bool CopyStandardInput(std::string *error) {
    const char *tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/ppt97-stdin.XXXXXX";
    // mkostemp replaces the six X characters inside name itself, which is why it is given the
    // writable data and why name is the real path only afterwards.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot copy standard input: " + std::string(std::strerror(errno));
        return false;
    }
    // The name is stored as soon as the file exists, before a byte is copied, because main uses it
    // to remove the file when the copy fails later on. It stays empty when no file was made.
    gStdinCopy = name;
    // Input that does not begin as a compound file is copied no further than its first bytes
    // (the reader then says what it is not), and no more than 4 GB in all: an endless input
    // (/dev/zero) does not fill the disk.
    constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The limit is 2 to the power of 32, 4294967296 bytes, written as a 64-bit shift because a
    // 32-bit one could not hold it.
    constexpr uint64_t kMaxCopy = uint64_t{1} << 32;
    uint8_t head[sizeof kCompoundSignature];
    size_t headSize = 0;
    uint64_t copied = 0;
    char buffer[65536];
    for (;;) {
        // The test waits until all eight bytes are there, since a pipe may deliver fewer in the
        // first read. What was read so far has already been written by then.
        if (headSize == sizeof head && std::memcmp(head, kCompoundSignature, sizeof head) != 0) break;
        if (copied > kMaxCopy) {
            *error = "cannot copy standard input: more than 4 GB";
            close(fd);
            return false;
        }
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // A read interrupted by a signal has transferred nothing and is simply tried again; other
        // errors end the copy.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read standard input: " + std::string(std::strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0) break;
        // Fills the head over as many reads as it takes: reads of 3 and then 100 bytes put 3 and
        // then 5 bytes into it. Once it is full the loop condition stops it at once.
        for (ssize_t i = 0; i < n && headSize < sizeof head; ++i) head[headSize++] = static_cast<uint8_t>(buffer[i]);
        copied += static_cast<uint64_t>(n);
        // A write may take only part of the buffer, so the loop goes on from done until the n
        // bytes just read are stored.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                *error = "cannot copy standard input: " + std::string(std::strerror(errno));
                close(fd);
                return false;
            }
            done += w;
        }
    }
    close(fd);
    return true;
}

// Used for the progress lines and the index page, which exist only in the rendering build; hence
// the attribute, which keeps the other build free of an unused-function warning.
[[maybe_unused]] std::string BaseName(const std::string &file) {
    if (file == "-") return "standard input";
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// "50, 52-60": the numbers asked for beyond count.
std::string MissingPages(const std::set<uint32_t> &asked, uint32_t count) {
    // The set is sorted and has no duplicates, so runs can be found in one pass. With count 40 and
    // the numbers 3, 50, 52, 53 and 60 the result is "50, 52-53, 60".
    std::string out;
    // first and last hold the run being gathered. Zero in first means there is no run yet, which
    // works because a number is only taken when it is greater than count and so is at least 1.
    uint32_t first = 0, last = 0;
    auto flush = [&] {
        if (first == 0) return;
        if (!out.empty()) out += ", ";
        out += std::to_string(first);
        if (last != first) out += "-" + std::to_string(last);
    };
    for (uint32_t n : asked) {
        if (n <= count) continue;
        // A number that follows the last one directly extends the run; a gap closes the run
        // through flush and opens a new one.
        if (first != 0 && n == last + 1) {
            last = n;
            continue;
        }
        flush();
        first = last = n;
    }
    // The last run is still open when the loop ends and has to be written here.
    flush();
    return out;
}

// What --pages says of the pages asked for beyond a deck of count slides, or "" when none is.
std::string PagesBeyondTheDeck(const std::set<uint32_t> &asked, uint32_t count) {
    // The empty string is the sign that nothing is missing, and the callers test for it before
    // they print.
    const std::string missing = MissingPages(asked, count);
    if (missing.empty()) return missing;
    return "--pages: the deck has " + std::to_string(count) + (count == 1 ? " slide" : " slides") +
           "; no slide " + missing;
}

// Declared ahead because RefusalOf below calls it before its definition.
std::string RefusalMessage(int32_t code);
// A refused file whose streams ended early is a damaged file first.
std::string RefusalOf(const DriveResult &r, const std::string &damage) {
    // The damage comes first in the text and the filter's refusal after it. The exit code follows
    // the same order in RefusedCode.
    return damage.empty() ? RefusalMessage(r.openResult) : "damaged: " + damage + "; " + RefusalMessage(r.openResult);
}
// Goes together with RefusalOf and needs the same damage text. A refusal with damage gives 2, one
// without gives 3.
int RefusedCode(const std::string &damage) { return damage.empty() ? kExitRefused : kExitDamaged; }

std::string RefusalMessage(int32_t code) { return HostRefusalMessage(code); }

// ParseOptions needs Stem and MakeDirectories is needed by WriteShownPictures, both ahead of the
// definitions further down.
std::string Stem(const std::string &file);
// The default for made is given only at the definition, so a caller placed before it has to pass
// all three arguments.
bool MakeDirectories(const std::string &path, std::string *error, bool *made);

// Filled by ParseOptions and main, and read-only after that: the reading threads share one object
// by const reference without a lock. A render worker makes its own copy when it has to set the
// share of a deck.
struct Options {
    Command command = Command::Trace;
#if DZ_TOOL_RENDER
    RenderOptions render;
#endif
    // Copied into render.pages at the end of ParseOptions; text uses this one directly.
    std::set<uint32_t> pages; // --pages: slide (and notes page) numbers; empty: all
    std::string output;
    // main replaces the 0 before any command runs, so the functions below see at least 1.
    unsigned jobs = 0; // 0: the machine's cores
    bool progress = false;
    bool index = true; // render: DIR/index.html, with the thumbnails of PDF pages
    HostClock clock;     // the moment automatic dates show
    // Needed apart from the clock itself so that SOURCE_DATE_EPOCH cannot override a day given
    // with --date.
    bool dateGiven = false;
    bool textJson = false;
    bool textMarkdown = false;
    std::string textPictures; // --pictures DIR of text --format markdown
    // With several files, the directory each file's pictures go to (DIR/STEM).
    std::map<std::string, std::string> pictureDirectories;
    bool polls = false;
    bool check = false;
    bool saveRestore = false;
    uint32_t interruptEvery = 0;
    // Stays -1 when --type is not given, and goes on to HostDriveDocument in that form.
    int32_t fileType = -1;
    std::string filter;
    std::vector<std::string> files;
};

// Returns the usage code so that a caller can print and leave in one statement. The detail may be
// null, as it is when an option's value is missing; the colon before it is then dropped too.
int Usage(const char *message, const char *detail = nullptr) {
    std::fprintf(stderr, "ppt97: %s%s%s\nTry 'ppt97 --help'.\n", message,
                 detail != nullptr ? ": " : "", detail != nullptr ? detail : "");
    return kExitUsage;
}

// Accepts a whole number from 0 to max and nothing after it; value is untouched on failure. A null
// string is refused, which lets callers pass on a missing option value unchecked. The callers that
// need at least 1 test for zero themselves.
bool ParseNumber(const char *s, unsigned long long max, unsigned long long *value) {
    // strtoull accepts a sign and would turn "-1" into a huge positive number, so strings that
    // begin with one are refused first.
    if (s == nullptr || *s == 0 || *s == '-' || *s == '+') return false;
    errno = 0;
    char *end = nullptr;
    // Base 0 lets the prefix choose the base: 0x062D is read as hexadecimal, 1581, as --type
    // needs. By the same rule a leading zero means octal, so 010 is 8.
    const unsigned long long v = std::strtoull(s, &end, 0);
    // errno catches overflow, end == s catches text without digits, and *end catches trailing
    // characters as in "96dpi". errno has to be cleared before the call because strtoull does not
    // reset it on success.
    if (errno != 0 || end == s || *end != 0 || v > max) return false;
    *value = v;
    return true;
}

// Returns -1 when the options are good, else the exit code to end with (0 after --help).
int ParseOptions(int argc, char **argv, Options *o) {
    // The caller has to make sure that argv[1] exists; main returns earlier when there is no
    // command.
    const char *name = argv[1];
    if (std::strcmp(name, "trace") == 0) o->command = Command::Trace;
    else if (std::strcmp(name, "info") == 0) o->command = Command::Info;
    else if (std::strcmp(name, "text") == 0) o->command = Command::Text;
    else if (std::strcmp(name, "render") == 0) o->command = Command::Render;
    else if (std::strcmp(name, "pictures") == 0) o->command = Command::Pictures;
    else return Usage("unknown command", name);
    const bool trace = o->command == Command::Trace;
    const bool render = o->command == Command::Render;
    const bool pictures = o->command == Command::Pictures;
    const bool text = o->command == Command::Text;

    // Set by a lone "--", after which every argument is a file, even one that begins with a dash.
    bool filesOnly = false;
    for (int i = 2; i < argc; ++i) {
        const char *a = argv[i];
        // A lone "-" has a zero second character and counts as a file, as does an empty argument,
        // whose first character is not a dash.
        if (filesOnly || a[0] != '-' || a[1] == 0) {
            // "-" is standard input, once.
            if (std::strcmp(a, "-") == 0 && !filesOnly &&
                std::find(o->files.begin(), o->files.end(), "-") != o->files.end())
                return Usage("standard input (-) can be read only once");
            // After "--" a dash means a file of that name. It is stored as "./-" because the rest
            // of the program takes a plain "-" for standard input.
            o->files.emplace_back(filesOnly && std::strcmp(a, "-") == 0 ? "./-" : a);
            continue;
        }
        std::string arg(a);
        std::string value;
        bool hasValue = false;
        const size_t eq = arg.find('=');
        // Only long options are split at the equals sign: "--dpi=96" becomes the name "--dpi" and
        // the value "96". A short "-o=DIR" is not split and ends as an unknown option.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        // Returns the value after the equals sign, or else takes the next argument and moves i
        // past it, so it must be called once per option. Null means the command line ended. The
        // pointer may refer to value, which lasts only for this turn of the loop, so it has to be
        // copied to be kept.
        auto takeValue = [&]() -> const char * {
            if (hasValue) return value.c_str();
            if (i + 1 >= argc) return nullptr;
            return argv[++i];
        };
        if (arg == "--") {
            filesOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help wins as soon as it is met: options before it have been checked, those after it
            // are not looked at. The return of 0 makes main stop without loading the filter.
            std::fputs(trace      ? kTraceHelp
                       : render   ? kRenderHelp
                       : pictures ? kPicturesHelp
                       : text     ? kTextHelp
                                  : kInfoHelp,
                       stdout);
            return kExitOk;
        } else if ((render || pictures) && (arg == "-o" || arg == "--output")) {
            // An empty value as in "--output=" is refused as well, since the empty string later
            // stands for an option not given.
            const char *v = takeValue();
            if (v == nullptr || *v == 0) return Usage("-o needs a directory");
            o->output = v;
        } else if (text && arg == "--pictures") {
            const char *v = takeValue();
            if (v == nullptr || *v == 0) return Usage("--pictures needs a directory");
            o->textPictures = v;
        } else if (text && arg == "--format") {
            const char *v = takeValue();
            // A missing value becomes an empty string here, which matches no format and so ends in
            // the same usage message.
            const std::string f = v != nullptr ? v : "";
            if (f == "plain" || f == "json" || f == "markdown") {
                // Both flags are set each time, so the last --format wins; plain is the state with
                // both false.
                o->textJson = f == "json";
                o->textMarkdown = f == "markdown";
            } else {
                return Usage("--format takes plain, json or markdown", v);
            }
#if DZ_TOOL_RENDER
        } else if (render && arg == "--format") {
            const char *v = takeValue();
            const std::string f = v != nullptr ? v : "";
            if (f == "png") o->render.format = RenderFormat::Png;
            else if (f == "svg") o->render.format = RenderFormat::Svg;
            else if (f == "pdf") o->render.format = RenderFormat::Pdf;
            else return Usage("--format takes png, svg or pdf", v);
        } else if (render && arg == "--dpi") {
            const char *v = takeValue();
            unsigned long long n = 0;
            // The limit is enforced by ParseNumber, and zero is excluded separately. A missing
            // value arrives as null and is refused by the same call.
            if (!ParseNumber(v, 2400, &n) || n == 0)
                return Usage("--dpi needs a whole number from 1 to 2400", v);
            o->render.dpi = static_cast<double>(n);
        } else if (render && (arg == "--width" || arg == "--height")) {
            const char *v = takeValue();
            unsigned long long n = 0;
            if (!ParseNumber(v, 16384, &n) || n == 0)
                return Usage((arg + " needs a whole number of pixels from 1 to 16384").c_str(), v);
            (arg == "--width" ? o->render.width : o->render.height) = static_cast<uint32_t>(n);
        } else if (render && arg == "--notes" && !hasValue) {
            // A switch with a value, such as "--notes=1", fails the hasValue test in its condition
            // and falls through to the unknown-option message.
            o->render.notes = true;
        } else if (render && arg == "--progress" && !hasValue) {
            o->progress = true;
        } else if (render && arg == "--no-index" && !hasValue) {
            o->index = false;
#endif
        } else if ((render || text) && arg == "--date") {
            const char *v = takeValue();
            if (!HostParseDate(v, &o->clock)) return Usage("--date takes a day as YYYY-MM-DD", v);
            o->dateGiven = true;
        } else if ((render || text) && arg == "--pages") {
            const char *v = takeValue();
            if (v == nullptr || !HostParsePages(v, &o->pages))
                return Usage("--pages takes slide numbers and ranges, such as 1,3-5", v);
        } else if (!trace && arg == "--jobs") {
            const char *v = takeValue();
            unsigned long long n = 0;
            if (!ParseNumber(v, 256, &n) || n == 0)
                return Usage("--jobs needs a whole number from 1 to 256", v);
            // The cast cannot lose anything, as the value was held to 256 above.
            o->jobs = static_cast<unsigned>(n);
        } else if (trace && arg == "--polls" && !hasValue) {
            o->polls = true;
        } else if (trace && arg == "--check" && !hasValue) {
            o->check = true;
        } else if (trace && arg == "--save-restore" && !hasValue) {
            o->saveRestore = true;
        } else if (trace && arg == "--interrupt-every") {
            const char *v = takeValue();
            unsigned long long n = 0;
            // UINT32_MAX as the limit keeps the cast below from cutting the number. Zero is
            // refused because it is the stored sign for no interruptions.
            if (!ParseNumber(v, UINT32_MAX, &n) || n == 0)
                return Usage("--interrupt-every needs a whole number of polls, 1 or more",
                             v);
            o->interruptEvery = static_cast<uint32_t>(n);
        } else if (arg == "--type") {
            const char *v = takeValue();
            unsigned long long id = 0;
            // The 16-bit limit only shortens the check; the three identifiers are the values that
            // pass. The value may be written in decimal as well, so 1581 is the same as 0x062D.
            if (!ParseNumber(v, 0xFFFF, &id) ||
                (id != DZ_FILETYPE_DUAL_PP95_97 && id != DZ_FILETYPE_PP97_98 &&
                 id != DZ_FILETYPE_PP2000))
                return Usage("--type takes 0x0638, 0x062D or 0x0640", v);
            o->fileType = static_cast<int32_t>(id);
        } else if (arg == "--filter") {
            const char *v = takeValue();
            if (v == nullptr || *v == 0) return Usage("--filter needs a path");
            o->filter = v;
        } else {
            // Prints the argument as the user typed it, with its value, and not the name cut off
            // at the equals sign.
            return Usage("unknown option", a);
        }
    }
    // The checks from here on need the whole command line, so they stand after the loop and hold
    // for any order of the options.
    if (o->files.empty()) return Usage("no file given");
    // The reproducible-builds convention: the moment a build (here a rendering) stands for.
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    // An empty variable counts as one that is not set. The value is looked at only when --date is
    // absent.
    if (!o->dateGiven && epoch != nullptr && *epoch != 0 && !HostParseEpoch(epoch, &o->clock))
        return Usage("SOURCE_DATE_EPOCH must be a whole number of seconds", epoch);
    if (text && !o->textPictures.empty()) {
        if (!o->textMarkdown) return Usage("--pictures goes with --format markdown");
        // With several files, each deck's pictures go to DIR/STEM, as `ppt97 pictures` puts them.
        if (o->files.size() > 1) {
            // Directory names are fixed here, before any reading, because the files may be read on
            // several threads in any order while the numbering has to follow the command line.
            std::set<std::string> usedStems;
            for (const std::string &file : o->files) {
                // The map is keyed by the path as given, so a file named twice keeps one directory
                // and does not use up a second stem.
                if (o->pictureDirectories.count(file) != 0) continue;
                std::string stem = Stem(file);
                // For a/deck.ppt, b/deck.ppt and c/deck.ppt the stems become deck, deck-2 and
                // deck-3. The loop also steps over a numbered name that another file already has.
                for (int n = 2; usedStems.count(stem) != 0; ++n) stem = Stem(file) + "-" + std::to_string(n);
                usedStems.insert(stem);
                // For the current directory the prefix is left out, so that links read
                // "deck/picture-001.png" without a leading "./".
                o->pictureDirectories[file] = (o->textPictures == "." ? std::string() : o->textPictures + "/") + stem;
            }
        }
    }
#if DZ_TOOL_RENDER
    // The renderer sees only its own options, so the clock and pages, which text shares, are
    // copied over once their final values are known.
    o->render.clock = o->clock;
    if (render && o->output.empty()) return Usage("render needs -o DIR");
    o->render.pages = o->pages;
    if (render && o->output == "-") {
        // Standard output takes one deck's PDF, or one page.
        if (o->files.size() != 1) return Usage("-o - takes one file");
        // Several pages cannot follow each other in one PNG or SVG stream, so exactly one number
        // must be chosen and --notes, which could add a second page, is refused. A PDF holds many
        // pages and needs no selection.
        if (o->render.format != RenderFormat::Pdf && (o->pages.size() != 1 || o->render.notes))
            return Usage("-o - writes one PNG or SVG page: select it with --pages N");
        o->render.toStdout = true;
    }
    if (render && (o->render.width != 0 || o->render.height != 0) &&
        o->render.format != RenderFormat::Png)
        return Usage("--width and --height size PNG pages; SVG and PDF pages keep their size in points");
#endif
    return -1;
}

// Takes over only what steers the reading. Options about output, such as polls and check, are
// handled by the writers and sinks.
DriveOptions DriveOptionsOf(const Options &o) {
    DriveOptions d;
    d.fileType = o.fileType;
    d.interruptEvery = o.interruptEvery;
    d.saveRestore = o.saveRestore;
    return d;
}

int TraceFile(const FilterLibrary &library, const Options &o, const std::string &file,
              TraceWriter &writer, bool several) {
    // The heading is written before the file is opened, so a file that fails still has its line
    // and the output can be matched to the list of files.
    if (several) {
        std::string line = "{\"file\":";
        TraceAppendJsonString(line, file);
        line += "}";
        writer.Line(line);
    }
    std::string error;
    HostFile *root = HostOpenCompoundFile(OpenPath(file), &error);
    // root is null on failure, so there is nothing to close on this path.
    if (root == nullptr) {
        std::fprintf(Messages(), "ppt97: %s: cannot be read as a compound document: %s\n",
                     file.c_str(), error.c_str());
        return kExitUnreadable;
    }
    NestingChecker checker;
    // Sends the one pass over the document to both the writer and the checker. The checker is
    // added only on request; it sees the same calls that are printed, so the deck is read once.
    TeeSink tee;
    tee.Add(&writer);
    if (o.check) tee.Add(&checker);
    const DriveResult r = HostDriveDocument(library, root, DriveOptionsOf(o), tee);
    // Asked after driving, since a stream that ends early is noticed when it is read, and before
    // the close, since it needs the open file.
    const std::string damage = HostCompoundFileDamage(root);
    HostCloseFile(root);

    int code = kExitOk;
    // A refused file has no sections to check, so the function ends here and an enabled checker is
    // not asked for its result.
    if (r.status == DriveStatus::Refused) {
        std::fprintf(Messages(), "ppt97: %s: %s\n", file.c_str(), RefusalOf(r, damage).c_str());
        return RefusedCode(damage);
    }
    if (!damage.empty()) {
        std::fprintf(Messages(), "ppt97: %s: damaged: %s\n", file.c_str(), damage.c_str());
        code = kExitDamaged;
    }
    // These tests run from the lower code to the higher, so a plain assignment is enough: a
    // damaged file (2) that also fails a host check ends with 4, and both messages are printed.
    if (r.status == DriveStatus::HostError) {
        std::fprintf(Messages(), "ppt97: %s: host-side check failed: %s\n", file.c_str(),
                     r.error.c_str());
        code = kExitHostCheck;
    }
    // Finish has to come after the last call of the document: only then can the checker judge what
    // is still open.
    if (o.check && !checker.Finish()) {
        for (const std::string &m : checker.Messages())
            std::fprintf(Messages(), "ppt97: %s: check: %s\n", file.c_str(), m.c_str());
        // The checker counts violations apart from the messages it holds. With 120 violations and
        // 100 messages, the line below reports 20 more.
        const uint64_t more = checker.Violations() - checker.Messages().size();
        if (more != 0)
            std::fprintf(Messages(), "ppt97: %s: check: %llu more violations\n", file.c_str(),
                         static_cast<unsigned long long>(more));
        code = kExitHostCheck;
    }
    // The success line appears only for several files, where it serves as progress; a single good
    // trace leaves standard error empty.
    if (several && code == kExitOk)
        std::fprintf(Messages(), "ppt97: %s: read to the end, %u sections\n", file.c_str(),
                     r.sections);
    return code;
}

int InfoFile(const FilterLibrary &library, const Options &o, const std::string &file,
             TraceWriter &writer) {
    // The JSON object is built in one string and written with its closing brace on each way out,
    // so each file gives one complete line, even a failed one.
    std::string line = "{\"file\":";
    TraceAppendJsonString(line, file);
    std::string error;
    HostFile *root = HostOpenCompoundFile(OpenPath(file), &error);
    if (root == nullptr) {
        std::fprintf(Messages(), "ppt97: %s: cannot be read as a compound document: %s\n",
                     file.c_str(), error.c_str());
        line += ",\"error\":";
        TraceAppendJsonString(line, "cannot be read as a compound document: " + error);
        writer.Line(line + "}");
        return kExitUnreadable;
    }
    // The collector is the only sink here, and its members are added to the line after the
    // document has been driven to its end.
    InfoCollector info;
    const DriveResult r = HostDriveDocument(library, root, DriveOptionsOf(o), info);
    const std::string damage = HostCompoundFileDamage(root);
    HostCloseFile(root);

    line += ",\"fileType\":" + std::to_string(r.fileType);
    line += ",\"open\":" + std::to_string(r.openResult);
    int code = kExitOk;
    if (r.status == DriveStatus::Refused) {
        std::fprintf(Messages(), "ppt97: %s: %s\n", file.c_str(), RefusalOf(r, damage).c_str());
        line += ",\"error\":";
        TraceAppendJsonString(line, RefusalOf(r, damage));
        writer.Line(line + "}");
        return RefusedCode(damage);
    }
    // What was collected is written even when damage or a host error follows, so "damaged" and
    // "error" can stand beside the pages and fonts found up to then.
    info.AppendJsonMembers(line);
    if (!damage.empty()) {
        std::fprintf(Messages(), "ppt97: %s: damaged: %s\n", file.c_str(), damage.c_str());
        line += ",\"damaged\":";
        TraceAppendJsonString(line, damage);
        code = kExitDamaged;
    }
    if (r.status == DriveStatus::HostError) {
        std::fprintf(Messages(), "ppt97: %s: host-side check failed: %s\n", file.c_str(),
                     r.error.c_str());
        line += ",\"error\":";
        TraceAppendJsonString(line, "host-side check failed: " + r.error);
        code = kExitHostCheck;
    }
    writer.Line(line + "}");
    return code;
}

// Writes one picture of the store (one that has an extension) as DIRECTORY/picture-NNN.EXT;
// its path, or empty with the reason when it cannot be written.
std::string WriteStorePicture(const StorePicture &p, const std::string &directory, std::string *error) {
    // Large enough for the longest case: "picture-", ten digits of a 32-bit number, the dot and
    // the terminator make 20 characters.
    char name[32];
    // Three digits are a minimum, not a limit: 7 gives "picture-007." and 1000 gives
    // "picture-1000.". The dot is part of the name, so the extension is added without one.
    std::snprintf(name, sizeof name, "picture-%03u.", p.number);
    const std::string path = (directory == "." ? std::string() : directory + "/") + name + p.extension;
    const std::string_view bytes(reinterpret_cast<const char *>(p.bytes.data()), p.bytes.size());
    return HostWriteFile(path, bytes, error) ? path : std::string();
}

// The Markdown of the pages with the pictures their slides show: each such picture of the store
// written into directory (made when missing) as `ppt97 pictures` writes it, and linked where it
// stands. A picture that cannot be written is named in a message and left out. Returns the
// exit code of the writing.
int WriteShownPictures(const std::string &file, const std::vector<TextPage> &pages,
                       const std::vector<StorePicture> &pictures, const std::string &directory,
                       std::string &out) {
    // Handles are gathered into a set first, so a picture shown on ten slides is written once.
    // Notes pages are left out.
    std::set<uint32_t> shown;
    for (const TextPage &page : pages)
        if (!page.notes)
            for (const TextPicture &p : page.pictures) shown.insert(p.handle);
    int code = kExitOk;
    // Tells HostAppendMarkdown which handles have a file to link to. A picture that failed to be
    // written has no entry.
    std::map<uint32_t, MarkdownPicture> paths;
    bool directoryMade = false;
    for (const StorePicture &p : pictures) {
        // Skips store entries without an extension, those no slide shows, and a second entry with
        // a handle that already has a file; the first in store order is the one kept.
        if (p.extension.empty() || shown.count(p.handle) == 0 || paths.count(p.handle) != 0) continue;
        std::string error;
        // The directory is made just before the first picture is written, so a deck whose slides
        // show none leaves no empty directory.
        if (!directoryMade && !MakeDirectories(directory, &error, nullptr)) {
            std::fprintf(Messages(), "ppt97: %s: %s\n", file.c_str(), error.c_str());
            code = kExitHostCheck;
            // Without the directory no other picture can be written either, so the loop ends with
            // one message. A single failed write, below, only skips its own picture.
            break;
        }
        directoryMade = true;
        const std::string path = WriteStorePicture(p, directory, &error);
        if (path.empty()) {
            std::fprintf(Messages(), "ppt97: %s: %s\n", file.c_str(), error.c_str());
            code = kExitHostCheck;
            continue;
        }
        paths[p.handle] = MarkdownPicture{p.number, path};
    }
    // Reached on failures too: the text is still produced, with links to the pictures that were
    // written.
    HostAppendMarkdown(pages, paths, out);
    return code;
}

// Writes one file's text; an unreadable or refused file gets its message (and in JSON an
// object with an "error"), and the files after it are still read.
int TextFile(const FilterLibrary &library, const Options &o, const std::string &file,
             TraceWriter &writer, bool several) {
    std::string out;
    if (o.textJson) {
        out = "{\"file\":";
        TraceAppendJsonString(out, file);
    }
    // Plain text heads each file with '=== PATH', a failed one with '=== PATH: failed: WHY'.
    auto fail = [&](int code, const std::string &message) {
        // The message goes to standard error in each format. Standard output gets a trace of the
        // failure in JSON, or as a heading when there are several files; a single plain or
        // Markdown file leaves it empty.
        std::fprintf(Messages(), "ppt97: %s: %s\n", file.c_str(), message.c_str());
        if (o.textJson) {
            out += ",\"error\":";
            TraceAppendJsonString(out, message);
            writer.Line(out + "}");
        } else if (several) {
            writer.Line((o.textMarkdown ? "# " : "=== ") + file + ": failed: " + message);
        }
        return code;
    };
    std::string error;
    HostFile *root = HostOpenCompoundFile(OpenPath(file), &error);
    if (root == nullptr) return fail(kExitUnreadable, "cannot be read as a compound document: " + error);
    TextCollector text(o.clock);
    // Made in every case but joined to the tee only for --pictures; on its own it stays empty and
    // is not read.
    PictureStoreSink store;
    TeeSink tee;
    tee.Add(&text);
    const bool withPictures = !o.textPictures.empty();
    if (withPictures) tee.Add(&store);
    // Without pictures the text is the only sink: the host then sees what it reads.
    OutputSink &sink = withPictures ? static_cast<OutputSink &>(tee) : text;
    const DriveResult r = HostDriveDocument(library, root, DriveOptionsOf(o), sink);
    std::vector<StorePicture> pictures;
    // The picture data is read from the compound file itself, guided by what the sink recorded
    // while the document was driven, so this has to come after the drive and before the close.
    if (withPictures && r.status != DriveStatus::Refused) pictures = PictureStoreRead(root, store);
    const std::string damage = HostCompoundFileDamage(root);
    HostCloseFile(root);
    if (r.status == DriveStatus::Refused) return fail(RefusedCode(damage), RefusalOf(r, damage));
    int code = kExitOk;
    if (!damage.empty()) {
        std::fprintf(Messages(), "ppt97: %s: damaged: %s\n", file.c_str(), damage.c_str());
        code = kExitDamaged;
    }
    if (r.status == DriveStatus::HostError) {
        std::fprintf(Messages(), "ppt97: %s: host-side check failed: %s\n", file.c_str(), r.error.c_str());
        // max and not an assignment, so the order of these tests does not matter to the result;
        // the higher of the damage and host-check codes stays.
        code = std::max(code, kExitHostCheck);
    }
    if (!o.pages.empty()) {
        uint32_t slides = 0;
        // Only slides are counted, as the numbers of --pages are slide numbers. This has to come
        // before KeepOnly, which would leave too few pages to count.
        for (const TextPage &p : text.Pages()) slides += p.notes ? 0 : 1;
        const std::string beyond = PagesBeyondTheDeck(o.pages, slides);
        if (!beyond.empty()) std::fprintf(Messages(), "ppt97: %s: %s\n", file.c_str(), beyond.c_str());
        // Runs before any output is built, so the pictures written for Markdown are also limited
        // to the chosen slides.
        text.KeepOnly(o.pages);
    }
    if (o.textJson) {
        out += ",\"pages\":[";
        text.AppendJsonPages(out);
        out += "]";
        if (!damage.empty()) {
            out += ",\"damaged\":";
            TraceAppendJsonString(out, damage);
        }
        if (r.status == DriveStatus::HostError) {
            out += ",\"error\":";
            TraceAppendJsonString(out, "host-side check failed: " + r.error);
        }
        writer.Line(out + "}");
    } else {
        if (several) writer.Line((o.textMarkdown ? "# " : "=== ") + file);
        std::string plain;
        if (withPictures) {
            // The map is filled only for several files. With one file the lookup fails and the
            // directory given by the user is used directly.
            const auto dir = o.pictureDirectories.find(file);
            const std::string directory = dir != o.pictureDirectories.end() ? dir->second : o.textPictures;
            code = std::max(code, WriteShownPictures(file, text.Pages(), pictures, directory, plain));
        } else if (o.textMarkdown) {
            HostAppendMarkdown(text.Pages(), plain);
        } else {
            text.AppendPlain(plain);
        }
        // Takes off one trailing newline, so that the text is handed to Line in the same form as
        // the JSON objects and headings. A deck without text writes nothing at all here.
        if (!plain.empty() && plain.back() == '\n') plain.pop_back();
        if (!plain.empty()) writer.Line(plain);
    }
    return code;
}

// ---- render ---------------------------------------------------------------------------

// mkdir -p; false with the reason when the directory cannot be made. made, when given, says
// whether the last directory of the path was made here.
bool MakeDirectories(const std::string &path, std::string *error, bool *made = nullptr) {
    // Cleared first, so the caller reads a definite answer on the error returns as well.
    if (made != nullptr) *made = false;
    std::string part;
    // Works on each prefix that ends at a slash and then on the whole path: for "out/a" that is
    // "out" and then "out/a". The loop runs to path.size() inclusive for that last step, and a
    // slash at position 0 is skipped because the root always exists.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i != 0)) {
            part = path.substr(0, i);
            struct stat st{};
            // stat follows symbolic links, so a link to a directory is accepted as a part of the
            // path. The mode test catches a plain file in the way, which would otherwise show up
            // as a less clear error one step later.
            if (stat(part.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    *error = part + " is not a directory";
                    return false;
                }
            } else if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                *error = "cannot make " + part + ": " + std::strerror(errno);
                return false;
            } else if (made != nullptr && i == path.size()) {
                *made = true;
            }
        }
    }
    return true;
}

// The file name without its directory and its last extension; "stdin" for standard input.
std::string Stem(const std::string &file) {
    if (file == "-") return "stdin";
    // With no slash the whole argument is the name. Only the last extension goes, so
    // "dir/report.v2.ppt" gives "report.v2".
    const size_t slash = file.rfind('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A dot in first place marks a hidden file and not an extension, so ".ppt" stays whole.
    if (dot != std::string::npos && dot != 0) base.resize(dot);
    // A path that ends in a slash leaves an empty name, which could not serve as a file or
    // directory name, so "deck" stands in for it.
    return base.empty() ? "deck" : base;
}

// A JSON string value of the property collector as plain UTF-8; empty for any other value.
[[maybe_unused]] std::string JsonStringValue(const std::string &json) {
    // Numbers, booleans and null have no opening quote and give an empty string, which RenderFile
    // treats like a property that is not there.
    if (json.size() < 2 || json.front() != '"') return "";
    std::string out;
    // Starts after the opening quote and stops before the closing one, so neither needs a test
    // inside the loop.
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        char c = json[i];
        if (c != '\\' || i + 2 >= json.size()) {
            out += c;
            continue;
        }
        c = json[++i];
        switch (c) {
        // Line breaks and tabs become spaces and carriage returns vanish, because the value ends
        // up in a one-line title or a PDF metadata field.
        case 'n': out += ' '; break;
        case 't': out += ' '; break;
        case 'r': break;
        case 'u': {
            unsigned v = 0;
            for (int k = 0; k < 4 && i + 1 < json.size(); ++k) {
                const char h = json[++i];
                // Adds one hexadecimal digit, testing the highest character range first: 'a' to
                // 'f', then 'A' to 'F', then the digits. "00e9" gives 0xE9.
                v = v * 16 + static_cast<unsigned>(h >= 'a' ? h - 'a' + 10 : h >= 'A' ? h - 'A' + 10 : h - '0');
            }
            // Writes the code unit as UTF-8: one byte below 0x80, two below 0x800, else three.
            // 0xE9 becomes 0xC3 0xA9. Control characters are replaced by a space.
            if (v < 0x80) out += static_cast<char>(v < 0x20 ? ' ' : v);
            else if (v < 0x800) {
                out += static_cast<char>(0xC0 | (v >> 6));
                out += static_cast<char>(0x80 | (v & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (v >> 12));
                out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (v & 0x3F));
            }
            break;
        }
        // Covers the quote, the backslash and the slash, which stand for themselves after a
        // backslash.
        default: out += c;
        }
    }
    return HostCleanUtf8(out);
}

#if DZ_TOOL_RENDER

// Decks are drawn by worker processes, up to --jobs of them side by side, each drawing one deck
// after another: a picture library that aborts costs the deck its worker was drawing, not the
// batch, and a new worker takes the remaining decks. The workers are forked before any drawing
// library starts (the parent draws nothing), and each keeps its fonts, font matches and
// library state from deck to deck instead of setting them up again for every deck. For each
// deck the parent makes two pipes and hands their writing ends to an idle worker over its
// control socket (SCM_RIGHTS), with the deck's task number. The worker reports on the first
// pipe, one record a line, fields separated by tabs (tabs, newlines and backslashes in them
// escaped):
//   P notes number ok file error  a page done (ok 1 or 0)
//   T title                       the deck's title property
//   R                             the pages that follow replace those reported so far
//   C code                        the deck's exit code; the worker's last record for it
// Its standard error goes through the second pipe while it draws the deck, and is written, in
// the order of the files, once every deck before it is done. Both pipes end when the worker
// closes them after the C record; pipes that end without it mean the worker died.

std::string Field(std::string_view s) {
    // Escapes the three characters that have a meaning in a record, so that file names and error
    // texts can hold any of them. The backslash has to be escaped as well, or a literal backslash
    // followed by t would come back as a tab.
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::vector<std::string> Fields(std::string_view line) {
    // The inverse of Field, splitting and unescaping in one pass. The result starts with one empty
    // field, so even an empty line has an element 0 and the parent can look at it without a test.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Only a raw tab separates fields. An escaped one arrives as a backslash and the letter t,
        // and is turned back by the branch below without splitting.
        if (c == '\t') out.emplace_back();
        else if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else out.back() += c;
    }
    return out;
}

void SendRecord(int fd, const std::string &record) {
    // The newline is added here and not by the callers; the parent cuts its input at newlines, and
    // Field has escaped those inside the data.
    const std::string line = record + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A record that cannot be sent is given up without a message. The parent depends on the C
        // record alone to tell a complete deck from one that broke off.
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The width of the thumbnails of a PDF's pages on the index page, in pixels.
constexpr uint32_t kThumbnailWidth = 240;

// Seven fields with the letter: notes flag, number, ok flag, file, error and thumbnail. The
// parent's record lambda reads them by position, so the order has to be changed in both places
// together.
std::string PageRecord(const RenderedPage &p) {
    return std::string("P\t") + (p.notes ? "1" : "0") + "\t" + std::to_string(p.number) + "\t" +
           (p.ok ? "1" : "0") + "\t" + Field(p.file) + "\t" + Field(p.error) + "\t" + Field(p.thumbnail);
}

// Draws one deck in the child process; records go to fd, messages to standard error.
int RenderFile(const FilterLibrary &library, const Options &o, const std::string &file,
               const std::string &directory, int fd, bool first) {
    // Set for LogMessage, which names this file in what it prints. The pointer stays good because
    // the string belongs to the worker's options.
    gCurrentFile = file.c_str();
    const std::string who = "ppt97: " + file + ": ";
    // The prefix is more than decoration: the parent's finish lambda searches for its last
    // occurrence to cut out the reason of a failure, so both must build it alike. It writes to
    // stderr, which the worker has pointed at the deck's message pipe.
    auto say = [&](const std::string &m) { std::fprintf(stderr, "%s%s\n", who.c_str(), m.c_str()); };
    // What is said of the whole deck is said by its first share alone, not once per share.
    auto sayOfDeck = [&](const std::string &m) {
        if (first) say(m);
    };
    std::string error;
    bool made = false;
    // For a deck in shares the parent has made the directory already, so made stays false here and
    // the share will not remove it under the others.
    if (!o.render.toStdout && !MakeDirectories(directory, &error, &made)) {
        say(error);
        return kExitUsage;
    }
    // A deck that comes to nothing leaves no directory of its own behind.
    struct RemoveIfEmpty {
        // Declared before the render sink and so destroyed after it, when the sink has let go of
        // its files. rmdir removes only an empty directory, so a file that is there protects it.
        const std::string &dir;
        bool made;
        ~RemoveIfEmpty() {
            if (made) rmdir(dir.c_str());
        }
    } cleanup{directory, made};
    HostFile *root = HostOpenCompoundFile(OpenPath(file), &error);
    if (root == nullptr) {
        sayOfDeck("cannot be read as a compound document: " + error);
        return kExitUnreadable;
    }
    // A copy, because the directory, stem and thumbnail width belong to this deck while the
    // options are shared by all of them.
    RenderOptions ro = o.render;
    ro.directory = directory;
    ro.stem = Stem(file);
    // The index shows a PDF's pages too, as small PNGs beside the PDF, drawn with its pages.
    if (ro.format == RenderFormat::Pdf && !ro.toStdout && o.index) ro.thumbnailWidth = kThumbnailWidth;
    // Reads picture data from the open compound file during drawing, so the file is closed only
    // after sink.Finish below.
    HostFilePictureStreams streams(root);
    RenderSink sink(ro, &streams, say);
    // Reports each page as it is done. This drives the progress line and leaves the parent with a
    // list of pages if the process dies; the final list after Finish replaces it.
    sink.onPage = [&](const RenderedPage &p) { SendRecord(fd, PageRecord(p)); };
    PropertyCollector properties;
    TextCollector text(o.clock);
    TeeSink tee;
    tee.Add(&sink);
    tee.Add(&properties);
    // The text is collected only for PDF, where the titles of the slides become outline entries.
    // For the other formats the collector stays empty and so does the list of titles.
    if (o.render.format == RenderFormat::Pdf) tee.Add(&text);
    const DriveResult r = HostDriveDocument(library, root, DriveOptionsOf(o), tee);
    const std::string damage = HostCompoundFileDamage(root);

    std::string title;
    RenderPdfMetadata metadata;
    metadata.creator = "ppt97 (dozud_iz97) " DZ_VERSION;
    for (const auto &[name, value] : properties.Properties()) {
        // The collector keeps values as JSON text, so they are turned back into plain strings; a
        // value that is not a string arrives empty.
        const std::string v = JsonStringValue(value);
        if (name == "title") title = v;
        else if (name == "author") metadata.author = v;
        else if (name == "subject") metadata.subject = v;
        else if (name == "keywords") metadata.keywords = v;
        else if (name == "created" || name == "createTime") metadata.created = v;
    }
    // Only the PDF falls back to the file's stem. The title sent to the parent below stays empty
    // when the deck has none.
    metadata.title = !title.empty() ? title : Stem(file);
    sink.SetPdfMetadata(metadata);
    std::vector<std::string> titles;
    for (const TextPage &p : text.Pages())
        if (!p.notes) titles.push_back(p.OutlineTitle());
    sink.SetSlideTitles(std::move(titles));
    // Metadata and slide titles have to be set before this call, which completes the output; the
    // page list is fetched after it so that it holds the final state of each page.
    const bool written = sink.Finish();
    std::vector<RenderedPage> pages = sink.Pages();
    HostCloseFile(root);

    SendRecord(fd, "T\t" + Field(title));
    // Tells the parent to drop the pages reported so far. The whole list follows, and pages that
    // were reported twice are thereby counted once.
    SendRecord(fd, "R");
    bool anyPage = false;
    for (const RenderedPage &p : pages) {
        SendRecord(fd, PageRecord(p));
        anyPage = anyPage || p.ok;
    }
    // One page that was drawn is enough to keep the directory; otherwise the guard tries to remove
    // it on return.
    if (anyPage) cleanup.made = false;

    if (r.status == DriveStatus::Refused) {
        sayOfDeck(RefusalOf(r, damage));
        return RefusedCode(damage);
    }
    int code = kExitOk;
    if (!damage.empty()) {
        sayOfDeck("damaged: " + damage + "; what comes before is drawn");
        // Damage found on the way does not undo the pages already drawn. The parent clears the
        // deck's failure when at least one page came out well, while the exit code stays.
        code = kExitUnreadable;
    }
    if (r.status == DriveStatus::HostError) {
        sayOfDeck("host-side check failed: " + r.error);
        code = std::max(code, kExitHostCheck);
    }
    if (!o.render.pages.empty() && first) {
        const std::string beyond = PagesBeyondTheDeck(o.render.pages, sink.Slides());
        if (!beyond.empty()) say(beyond);
    }
    // Finish returned false, so some output was not written. Its message has gone through say
    // already, and only the code is raised here.
    if (!written) code = std::max(code, kExitHostCheck);
    return code;
}

// Progress and messages on standard error, for the parent.
struct RenderProgress {
    bool show = false;
    bool terminal = false;
    size_t decks = 0, done = 0, pages = 0, failed = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool lineShown = false;

    static double Since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    // Returns to the start of the line and erases it, so that a message does not begin in the
    // middle of the progress line. Does nothing when no such line stands.
    void Clear() {
        if (lineShown) std::fputs("\r\033[K", stderr);
        lineShown = false;
    }
    // Messages are written whether or not progress is shown. Clearing the standing line first
    // keeps them on lines of their own, and the next Update draws the progress again.
    void Write(const std::string &text) {
        if (text.empty()) return;
        Clear();
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    // The line that stands on a terminal: the deck last heard of, decks done, pages, time left.
    std::chrono::steady_clock::time_point shown{};
    void Update(const std::string &deck, const RenderedPage *page, bool now = false) {
        if (!show || !terminal) return;
        // A few times a second is enough for the eye, and keeps the terminal's work small.
        const auto at = std::chrono::steady_clock::now();
        // Redraws within a tenth of a second are dropped unless now is set, as it is when a deck
        // is finished. After Clear the line is missing, so it is drawn again without waiting.
        if (!now && lineShown && at - shown < std::chrono::milliseconds(100)) return;
        shown = at;
        std::string line = "[" + std::to_string(done) + "/" + std::to_string(decks) + "] " + deck;
        if (page != nullptr)
            line += std::string(": ") + (page->notes ? "notes page " : "slide ") +
                    std::to_string(page->number);
        line += ", " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
        if (done > 0 && done < decks) {
            // Assumes that the remaining decks take as long on average as those done: 3 of 12
            // decks in 30 seconds gives 30 / 3 * 9 = 90 seconds, shown as "1:30 left". The
            // condition above prevents a division by zero.
            const double left = Since(start) / static_cast<double>(done) * static_cast<double>(decks - done);
            char eta[48];
            std::snprintf(eta, sizeof eta, ", %d:%02d left", static_cast<int>(left) / 60,
                          static_cast<int>(left) % 60);
            line += eta;
        }
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        lineShown = true;
    }
    void Finished(const std::string &deck, size_t deckPages, double seconds, const std::string &failure) {
        // Counts the deck before the show test, so the numbers are right in each mode. On a
        // terminal the standing line is redrawn at once; elsewhere a line per deck is printed.
        ++done;
        if (!failure.empty()) ++failed;
        if (!show) return;
        if (terminal) return Update(deck, nullptr, true);
        char line[64];
        std::snprintf(line, sizeof line, ", %.1f s", seconds);
        std::string text = "[" + std::to_string(done) + "/" + std::to_string(decks) + "] " + deck + ": ";
        text += failure.empty() ? std::to_string(deckPages) + (deckPages == 1 ? " page" : " pages")
                                : "failed (" + failure + ")";
        std::fprintf(stderr, "%s%s\n", text.c_str(), line);
    }
    void Summary() {
        if (!show) return;
        Clear();
        std::fprintf(stderr, "ppt97: %zu %s, %zu %s, %zu failed, %.1f s\n", decks,
                     decks == 1 ? "deck" : "decks", pages, pages == 1 ? "page" : "pages", failed,
                     Since(start));
    }
};

// A deck, or a share of its pages, drawn by a worker, as the parent follows it.
struct RenderTask {
    size_t deck = 0;
    uint32_t share = 0, shares = 1;
    pid_t pid = -1;          // the worker's
    size_t worker = SIZE_MAX;
    // The reading ends of the two pipes, or -1 once closed. The task counts as ended only when
    // both are -1, since messages may still arrive after the last record.
    int records = -1, messages = -1;
    // recordBuffer holds the end of a record that has not arrived whole yet; messageText grows
    // until the deck is done.
    std::string recordBuffer, messageText;
    int code = kExitOk;
    bool reported = false;   // the C record came
    bool started = false, finished = false;
    bool replacing = false;  // the R record came: the pages that follow are the final list
    size_t counted = 0;      // the pages counted in the progress before it
    std::string title, failure;
    std::vector<RenderedPage> pages;
};

// A worker process: its control socket, and the task it draws (SIZE_MAX: idle).
struct RenderWorkerState {
    pid_t pid = -1;
    int control = -1;
    size_t task = SIZE_MAX;
};

// A deck: its tasks, and what they found together.
struct RenderDeckState {
    std::vector<size_t> tasks;
    size_t tasksDone = 0;
    std::chrono::steady_clock::time_point start;
    bool started = false, finished = false;
    bool removeIfEmpty = false; // its directory was made for its shares
    int code = kExitOk;
    std::string title, failure, messageText;
    std::vector<RenderedPage> pages;
};

std::string SignalName(int signal) {
    const char *name = strsignal(signal);
    return name != nullptr ? name : "signal " + std::to_string(signal);
}

// Removes what a child that ended abruptly left half written: its temporary files.
void RemoveTemporaries(const std::string &directory) {
    DIR *d = opendir(directory.c_str());
    if (d == nullptr) return;
    // The names are gathered first and removed after the directory is closed, because the result
    // of reading a directory that changes meanwhile is not defined for the changed entries.
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        // ".slide-001.png.Ab12Cd": a HostOutputFile's temporary name.
        if (n.size() > 8 && n[0] == '.' && n[n.size() - 7] == '.') names.push_back(n);
    }
    closedir(d);
    for (const std::string &n : names) unlink((directory + "/" + n).c_str());
}

// Hands a deck to a worker over its control socket: the task's number, and the writing ends
// of its record and message pipes. False when the worker is gone.
bool SendTask(int control, uint64_t task, int records, int messages) {
    // The kernel duplicates these descriptors into the receiving process. The parent's own copies
    // stay open and have to be closed by the caller.
    int fds[2] = {records, messages};
    // CMSG_SPACE includes the padding after the data and gives the size of the buffer; CMSG_LEN
    // below leaves the padding out and gives the length in the header. Mixing them up would give a
    // wrong count at the other end.
    char space[CMSG_SPACE(sizeof fds)] = {};
    // The task number is the ordinary data of the message. Some data is needed in any case, since
    // descriptors are attached to data bytes.
    iovec io{&task, sizeof task};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = space;
    m.msg_controllen = sizeof space;
    cmsghdr *c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    for (;;) {
        // MSG_NOSIGNAL turns a dead worker into an EPIPE error, where the default SIGPIPE would
        // end the parent and with it the whole batch.
        const ssize_t n = sendmsg(control, &m, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(sizeof task);
    }
}

// The worker's side of SendTask; false when the parent closed the socket (no more decks) or
// sent something else than a task with its two pipes.
bool ReceiveTask(int control, uint64_t *task, int *records, int *messages) {
    int fds[2] = {-1, -1};
    char space[CMSG_SPACE(sizeof fds)] = {};
    iovec io{task, sizeof *task};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = space;
    m.msg_controllen = sizeof space;
    ssize_t n;
    // MSG_CMSG_CLOEXEC marks the received descriptors at once, with no moment in which a program
    // started meanwhile could inherit them. A return of 0 means the parent has closed its end.
    while ((n = recvmsg(control, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {}
    bool two = false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // The number of descriptors follows from the length without the header: on 64-bit Linux,
        // 24 - 16 = 8 bytes make two of 4 bytes each.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        std::vector<int> got(count);
        std::memcpy(got.data(), CMSG_DATA(c), count * sizeof(int));
        if (count == 2 && !two) {
            fds[0] = got[0];
            fds[1] = got[1];
            two = true;
        } else {
            // Descriptors that are not expected are open in this process all the same and would
            // stay so, so they are closed here.
            for (int fd : got) close(fd);
        }
    }
    // Needs both the full number and the two pipes. If either is missing, pipes already received
    // are closed, so that the parent sees them end.
    if (n != static_cast<ssize_t>(sizeof *task) || !two) {
        for (int fd : fds)
            if (fd >= 0) close(fd);
        return false;
    }
    *records = fds[0];
    *messages = fds[1];
    return true;
}

// What a worker needs to know of a deck it is handed: the file, its directory and its share.
struct RenderJob {
    size_t deck = 0;
    uint32_t share = 0, shares = 1;
};

// A worker's life: decks one after another, as the parent hands them, until the parent
// closes the control socket. Messages go to the deck's message pipe while it is drawn.
[[noreturn]] void RenderWorker(const FilterLibrary &library, const Options &o,
                               const std::vector<std::string> &directories,
                               const std::vector<RenderJob> &jobs, int control) {
    // Keeps the original standard error under a number of 3 or more, out of the way of the
    // standard streams. It is put back after each deck.
    const int ownStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    uint64_t ti = 0;
    int records = -1, messages = -1;
    while (ReceiveTask(control, &ti, &records, &messages)) {
        if (ti >= jobs.size()) {
            close(records);
            close(messages);
            break;
        }
        const RenderJob &job = jobs[ti];
        // From here to the restore below, the worker's and the libraries' messages go into the
        // deck's pipe. The extra descriptor is closed at once, which leaves standard error as the
        // worker's only hold on that pipe.
        dup2(messages, STDERR_FILENO);
        close(messages);
        // The code that stands when drawing ends in an exception, as the assignment from
        // RenderFile is then skipped. The worker itself goes on to the next deck.
        int code = kExitHostCheck;
        const std::string &file = o.files[job.deck];
        try {
            // The options are copied for each deck, as the share differs from task to task and o
            // has to stay as it was inherited.
            Options mine = o;
            mine.render.share = job.share;
            mine.render.shares = job.shares;
            code = RenderFile(library, mine, file, directories[job.deck], records, job.share == 0);
        } catch (...) {
            std::fprintf(stderr, "ppt97: %s: the host ran out of memory\n", file.c_str());
        }
        // Has to run before standard error is restored, or the summary would miss the deck's pipe.
        // Shares other than the first count as told, so the deck does not get the same summary
        // several times.
        FlushLibraryMessages(file, code == kExitUnreadable || code == kExitRefused || job.share != 0);
        std::fflush(stdout);
        std::fflush(stderr);
        // The last record of the task, sent after the messages are flushed. Without it the parent
        // takes the worker for dead.
        SendRecord(records, "C\t" + std::to_string(code));
        // The deck's pipes end here: its messages are complete.
        if (ownStderr >= 0) {
            // Replacing standard error closes the last writing end of the message pipe, and the
            // parent can then see its end. /dev/null does the same service when no copy of the
            // original could be made.
            dup2(ownStderr, STDERR_FILENO);
        } else if (const int none = open("/dev/null", O_WRONLY | O_CLOEXEC); none >= 0) {
            dup2(none, STDERR_FILENO);
            close(none);
        }
        close(records);
    }
    std::fflush(stdout);
    // Leaves without exit handlers and static destructors, which belong to the parent's state
    // copied by fork. As _exit does not flush stdio either, standard output is flushed just
    // before.
    _exit(0);
}

int RenderFiles(const FilterLibrary &library, const Options &o) {
    std::string error;
    if (!o.render.toStdout && !MakeDirectories(o.output, &error)) {
        std::fprintf(stderr, "ppt97: %s\n", error.c_str());
        return kExitUsage;
    }
    const size_t count = o.files.size();
    const bool several = count > 1;
    // Without several files each page goes straight into the output directory and the prefix stays
    // empty. The prefixes are relative to the index page, the directories to the working
    // directory.
    std::vector<std::string> directories(count, o.output), prefixes(count);
    if (several) {
        // DIR/STEM/ for each file; a stem met twice gets a number.
        std::set<std::string> used;
        for (size_t i = 0; i < count; ++i) {
            std::string stem = Stem(o.files[i]);
            // Two files called deck.ppt give deck and deck-2. The names are settled before any
            // sorting, so they follow the order of the command line and not the size of the files.
            for (int n = 2; used.count(stem) != 0; ++n) stem = Stem(o.files[i]) + "-" + std::to_string(n);
            used.insert(stem);
            prefixes[i] = stem + "/";
            directories[i] = o.output + "/" + stem;
        }
    }
    RenderProgress progress;
    progress.decks = count;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    // On a terminal progress is shown without being asked for; --progress adds it for output that
    // goes to a file or a pipe.
    progress.show = o.progress || progress.terminal;

    // The largest files start first, so that a long deck does not start last and keep the
    // others waiting. A deck of PNG or SVG pages that is a large part of all the work is
    // drawn in shares (every Kth page) by several processes side by side, so that one long
    // deck does not hold the batch up either. Messages still come in the order given.
    const size_t jobs = std::max<size_t>(1, o.jobs);
    std::vector<off_t> sizes(count, 0);
    double total = 0;
    for (size_t i = 0; i < count; ++i) {
        struct stat st{};
        // A file that cannot be examined keeps size 0, sorts to the end, and gets its proper error
        // when a worker tries to open it.
        if (stat(OpenPath(o.files[i]), &st) == 0) sizes[i] = st.st_size;
        total += static_cast<double>(sizes[i]);
    }
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    // A stable sort of indices, so files of equal size keep their given order and the file list
    // itself is not moved.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::vector<RenderDeckState> decks(count);
    std::vector<RenderTask> tasks;
    // A PDF is one file and standard output one stream, neither of which several processes could
    // write together. With one job there is nobody to share with.
    const bool sharable = o.render.format != RenderFormat::Pdf && !o.render.toStdout && jobs > 1;
    // Half of one process's even part of the work, measured in bytes. For 4 jobs and decks of 90,
    // 30, 20 and 20 MB the portion is 160 / 8 = 20 MB.
    const double portion = total / static_cast<double>(2 * jobs);
    for (size_t i : order) {
        uint32_t shares = 1;
        // Continuing that example, 90 MB gives ceil(4.5) = 5, cut to the 4 jobs; 30 MB gives 2
        // shares, and the 20 MB decks, being no larger than the portion, stay whole. A single deck
        // always reaches the limit of one share per job.
        if (sharable && portion > 0 && static_cast<double>(sizes[i]) > portion)
            shares = static_cast<uint32_t>(std::min<double>(
                static_cast<double>(jobs), std::ceil(static_cast<double>(sizes[i]) / portion)));
        for (uint32_t k = 0; k < shares; ++k) {
            RenderTask t;
            t.deck = i;
            t.share = k;
            t.shares = shares;
            decks[i].tasks.push_back(tasks.size());
            tasks.push_back(std::move(t));
        }
    }

    std::vector<RenderJob> jobList(tasks.size());
    for (size_t ti = 0; ti < tasks.size(); ++ti)
        jobList[ti] = RenderJob{tasks[ti].deck, tasks[ti].share, tasks[ti].shares};
    std::vector<RenderWorkerState> workers;
    // A new worker, forked from this process, which has started no drawing library; it closes
    // what it inherits of the parent's side (the other workers' sockets, the tasks' pipes).
    auto spawn = [&]() -> size_t {
        int pair[2];
        // A packet socket keeps message boundaries, so one send is one task at the other end, and
        // it reports the end when the parent closes its side.
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return SIZE_MAX;
        // fork copies unwritten stdio buffers, and the worker flushes its own later. Text still
        // waiting here would then be printed twice.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid < 0) {
            close(pair[0]);
            close(pair[1]);
            return SIZE_MAX;
        }
        if (pid == 0) {
            close(pair[0]);
            // A worker that held a copy of the parent's end of another worker's socket would keep
            // that socket open, and the other worker would wait for ever after the parent had
            // closed it.
            for (const RenderWorkerState &w : workers)
                if (w.control >= 0) close(w.control);
            for (const RenderTask &t : tasks)
                for (int fd : {t.records, t.messages})
                    if (fd >= 0) close(fd);
            // Does not return, so the child never reaches the parent's code below.
            RenderWorker(library, o, directories, jobList, pair[1]);
        }
        close(pair[1]);
        workers.push_back(RenderWorkerState{pid, pair[0], SIZE_MAX});
        return workers.size() - 1;
    };
    // A worker that died, or that is let go: its socket closed and its process reaped.
    auto retire = [&](size_t wi, int *status) {
        RenderWorkerState &w = workers[wi];
        // The socket is closed before the wait, because that is what makes an idle worker leave
        // its loop. Waiting first would block for good.
        if (w.control >= 0) close(w.control);
        w.control = -1;
        int ignored = 0;
        if (w.pid > 0)
            while (waitpid(w.pid, status != nullptr ? status : &ignored, 0) < 0 && errno == EINTR) {}
        w.pid = -1;
        w.task = SIZE_MAX;
    };

    size_t next = 0, written = 0, running = 0;
    // Gives a task to a worker and makes the parent ready to poll its pipes. False means nothing
    // was started; the caller then prints errno and records the failure in the task itself.
    auto start = [&](size_t ti) {
        RenderTask &t = tasks[ti];
        RenderDeckState &deck = decks[t.deck];
        if (!deck.started) {
            deck.started = true;
            deck.start = std::chrono::steady_clock::now();
            // Shares write into one directory: it is made before them, and removed after
            // them when nothing was drawn into it.
            bool made = false;
            // Only the first share to start comes here. The pid and pipes do not exist yet, so a
            // failure leaves nothing to undo.
            if (t.shares > 1 && !MakeDirectories(directories[t.deck], &error, &made)) return false;
            deck.removeIfEmpty = made;
        }
        // An idle worker, else a new one; one that died while idle is replaced (once). The
        // pipes are made after the worker is forked, so that no worker holds a copy of them
        // that would keep them open.
        int records[2] = {-1, -1}, messages[2] = {-1, -1};
        bool sent = false;
        size_t wi = SIZE_MAX;
        for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
            wi = SIZE_MAX;
            // Takes the first living worker without a task. Reusing one keeps the fonts and
            // library state it has loaded; a new one is forked only when all are busy or none
            // exists.
            for (size_t k = 0; k < workers.size() && wi == SIZE_MAX; ++k)
                if (workers[k].pid > 0 && workers[k].task == SIZE_MAX) wi = k;
            if (wi == SIZE_MAX) wi = spawn();
            if (wi == SIZE_MAX) return false;
            if (pipe2(records, O_CLOEXEC) != 0) return false;
            if (pipe2(messages, O_CLOEXEC) != 0) {
                close(records[0]);
                close(records[1]);
                return false;
            }
            sent = SendTask(workers[wi].control, ti, records[1], messages[1]);
            // The parent has to give up its copies of the writing ends whether or not the send
            // worked: with one of them open, its own read would never see the pipe end.
            close(records[1]);
            close(messages[1]);
            if (!sent) {
                // The closes and the wait in retire may change errno, which the caller still needs
                // to say why the start failed.
                const int saved = errno;
                close(records[0]);
                close(messages[0]);
                retire(wi, nullptr);
                errno = saved;
            }
        }
        if (!sent) return false;
        workers[wi].task = ti;
        t.worker = wi;
        t.pid = workers[wi].pid;
        t.records = records[0];
        t.messages = messages[0];
        t.started = true;
        ++running;
        return true;
    };
    auto okPages = [](const std::vector<RenderedPage> &pages) {
        size_t ok = 0;
        for (const RenderedPage &p : pages) ok += p.ok ? 1 : 0;
        return ok;
    };
    // Handles one record of a task. A record with an unknown letter or too few fields is passed
    // over without an error.
    auto record = [&](size_t ti, const std::string &line) {
        RenderTask &t = tasks[ti];
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "P" && f.size() >= 6) {
            RenderedPage p;
            p.notes = f[1] == "1";
            p.number = static_cast<uint32_t>(std::strtoul(f[2].c_str(), nullptr, 10));
            p.ok = f[3] == "1";
            p.file = f[4];
            p.error = f[5];
            if (f.size() >= 7) p.thumbnail = f[6];
            t.pages.push_back(p);
            // After R the pages repeat earlier ones, so they are neither counted nor shown; the C
            // branch corrects the total in one step.
            if (!t.replacing) {
                if (p.ok) ++progress.pages;
                progress.Update(BaseName(o.files[t.deck]), &t.pages.back());
            }
        } else if (f[0] == "T" && f.size() >= 2) {
            t.title = f[1];
        } else if (f[0] == "R") {
            t.replacing = true;
            // Remembers how many good pages this task has added to the progress, so that exactly
            // this number can be taken back later.
            t.counted = okPages(t.pages);
            t.pages.clear();
        } else if (f[0] == "C" && f.size() >= 2) {
            // Swaps the provisional count for the final one. If 10 pages were counted while
            // drawing and 9 of them are good in the final list, the total falls by 1.
            if (t.replacing) progress.pages = progress.pages - t.counted + okPages(t.pages);
            t.code = std::atoi(f[1].c_str());
            t.reported = true;
        }
    };
    // A task's process has ended: what it left, and the deck's when it was the last.
    auto finish = [&](size_t ti) {
        RenderTask &t = tasks[ti];
        // Zero reads as a normal exit with code 0. It stays so for a task that reported and for
        // one that never started, and only the retire of a dead worker overwrites it.
        int status = 0;
        if (t.worker != SIZE_MAX) {
            // Its pipes ended: after its last record the worker is free for the next deck;
            // without it, the worker died drawing this one.
            if (t.reported) workers[t.worker].task = SIZE_MAX;
            else retire(t.worker, &status);
        }
        --running;
        t.finished = true;
        const std::string &file = o.files[t.deck];
        if (!t.reported || !WIFEXITED(status)) {
            // The process ended without its last record: a library aborted, or the system
            // ended it (memory).
            const std::string how = WIFSIGNALED(status) ? "ended by " + SignalName(WTERMSIG(status))
                                                        : "ended early";
            // Counted before the pages of a PDF are marked as bad below, so the message tells how
            // far the drawing came.
            const size_t ok = okPages(t.pages);
            t.failure = "drawing it " + how + " after " + std::to_string(ok) + (ok == 1 ? " page" : " pages") +
                        "; a picture in it may be one a drawing library cannot handle";
            t.messageText += "ppt97: " + file + ": " + t.failure + "\n";
            t.code = kExitDamaged;
            if (!o.render.toStdout) RemoveTemporaries(directories[t.deck]);
            // A PDF is a single file that is complete only at the end, so none of its pages exists
            // when the process died. PNG and SVG pages that were finished before stay valid.
            if (o.render.format == RenderFormat::Pdf)
                for (RenderedPage &p : t.pages) p.ok = false;
        } else if (t.code == kExitUnreadable || t.code == kExitRefused || t.code == kExitUsage) {
            // The reason is the child's last message about the file.
            const std::string tag = "ppt97: " + file + ": ";
            // The last occurrence is taken because warnings about single pictures may come before
            // the reason. From "ppt97: a.ppt: cannot be read" the rest after the tag is kept,
            // without its newline.
            const size_t at = t.messageText.rfind(tag);
            if (at != std::string::npos) {
                t.failure = t.messageText.substr(at + tag.size());
                if (!t.failure.empty() && t.failure.back() == '\n') t.failure.pop_back();
            } else {
                t.failure = "not read";
            }
        }
        RenderDeckState &deck = decks[t.deck];
        // Returns until the last share is in; what follows combines the deck and runs once for it.
        if (++deck.tasksDone < deck.tasks.size()) return;
        // Every share is in: the deck's pages in order, its worst code, its first failure.
        for (size_t k : deck.tasks) {
            RenderTask &s = tasks[k];
            deck.code = std::max(deck.code, s.code);
            if (deck.title.empty()) deck.title = s.title;
            if (deck.failure.empty()) deck.failure = s.failure;
            deck.messageText += s.messageText;
            deck.pages.insert(deck.pages.end(), s.pages.begin(), s.pages.end());
        }
        // Slides come before notes pages, each by number. The shares hold every Kth page, so
        // joining their lists does not give that order by itself.
        std::stable_sort(deck.pages.begin(), deck.pages.end(), [](const RenderedPage &a, const RenderedPage &b) {
            return a.notes != b.notes ? !a.notes : a.number < b.number;
        });
        const size_t ok = okPages(deck.pages);
        // A damaged deck drawn as far as it goes has pages to show, not a failure.
        if (ok != 0 && deck.failure.rfind("drawing it ", 0) != 0) deck.failure.clear();
        if (deck.removeIfEmpty && ok == 0) rmdir(directories[t.deck].c_str());
        deck.finished = true;
        progress.Finished(BaseName(file), ok, RenderProgress::Since(deck.start), deck.failure);
    };

    for (;;) {
        // Refills the free places before each poll. A task that cannot start is finished at once
        // and frees its place again, so the loop moves on to the next one.
        while (running < jobs && next < tasks.size()) {
            const size_t ti = next++;
            if (!start(ti)) {
                RenderTask &t = tasks[ti];
                t.failure = std::string("cannot start a process: ") + std::strerror(errno);
                t.messageText = "ppt97: " + o.files[t.deck] + ": " + t.failure + "\n";
                t.code = kExitHostCheck;
                // Marked as reported so that finish keeps the failure and code set here and does
                // not treat the task as one whose worker died. running is raised because finish
                // lowers it.
                t.reported = true;
                ++running;
                t.pid = -1;
                finish(ti);
            }
        }
        // Messages in the order of the files, each deck's once it is done.
        while (written < count && decks[written].finished) {
            progress.Write(decks[written].messageText);
            decks[written].messageText.clear();
            ++written;
        }
        if (written == count) break;
        std::vector<pollfd> fds;
        // Runs parallel to fds: entry k tells which task and which of its two pipes the descriptor
        // k belongs to.
        std::vector<std::pair<size_t, bool>> owners; // task, records (else messages)
        for (size_t ti = 0; ti < next; ++ti) {
            RenderTask &t = tasks[ti];
            if (t.records >= 0) {
                fds.push_back({t.records, POLLIN, 0});
                owners.emplace_back(ti, true);
            }
            if (t.messages >= 0) {
                fds.push_back({t.messages, POLLIN, 0});
                owners.emplace_back(ti, false);
            }
        }
        if (fds.empty()) continue;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            // A pipe that was closed at the other end is reported even though only input was asked
            // for, so the read below gets its 0 and the pipe is closed.
            if (fds[k].revents == 0) continue;
            const auto [ti, isRecords] = owners[k];
            RenderTask &t = tasks[ti];
            char buffer[65536];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[k].fd);
                (isRecords ? t.records : t.messages) = -1;
                // Either pipe can end first. finish runs when the second one does, so it is called
                // once per task and has all records and messages.
                if (t.records < 0 && t.messages < 0) finish(ti);
                continue;
            }
            if (!isRecords) {
                t.messageText.append(buffer, static_cast<size_t>(n));
                continue;
            }
            t.recordBuffer.append(buffer, static_cast<size_t>(n));
            size_t end;
            // Takes out each complete line. What remains is the start of a record whose rest comes
            // with a later read; for "P\t0\t1" it waits until the newline is there.
            while ((end = t.recordBuffer.find('\n')) != std::string::npos) {
                const std::string line = t.recordBuffer.substr(0, end);
                t.recordBuffer.erase(0, end + 1);
                record(ti, line);
            }
        }
    }
    // No more decks: each worker sees its socket end and leaves.
    for (size_t wi = 0; wi < workers.size(); ++wi)
        if (workers[wi].pid > 0) retire(wi, nullptr);
    progress.Summary();

    int worst = kExitOk;
    // Merges the decks' codes, which already hold the highest code of their shares.
    for (const RenderDeckState &d : decks) worst = std::max(worst, d.code);
    if (o.render.toStdout || !o.index) return worst;
    std::vector<RenderIndexDeck> index(count);
    for (size_t i = 0; i < count; ++i) {
        RenderIndexDeck &d = index[i];
        d.name = BaseName(o.files[i]);
        d.title = decks[i].title;
        d.prefix = prefixes[i];
        // The path is relative to the index page. It is filled in for each format, and the format
        // given to RenderWriteIndex goes with it.
        d.pdf = prefixes[i] + Stem(o.files[i]) + ".pdf";
        d.pages = decks[i].pages;
        d.failure = decks[i].failure;
    }
    if (!RenderWriteIndex(o.output, index, o.render.format, &error)) {
        std::fprintf(stderr, "ppt97: %s\n", error.c_str());
        worst = std::max(worst, kExitHostCheck);
    }
    return worst;
}

#endif // DZ_TOOL_RENDER

// ---- pictures -------------------------------------------------------------------------

int PicturesFile(const FilterLibrary &library, const Options &o, const std::string &file,
                 const std::string &directory, TraceWriter &writer) {
    // Pictures are handled one file at a time in this process, so messages go straight to stderr
    // here and not through Messages.
    gCurrentFile = file.c_str();
    std::string error;
    HostFile *root = HostOpenCompoundFile(OpenPath(file), &error);
    if (root == nullptr) {
        std::fprintf(stderr, "ppt97: %s: cannot be read as a compound document: %s\n",
                     file.c_str(), error.c_str());
        return kExitUnreadable;
    }
    PictureStoreSink sink;
    const DriveResult r = HostDriveDocument(library, root, DriveOptionsOf(o), sink);
    if (r.status == DriveStatus::Refused) {
        // The damage is fetched separately on this path, before the close, since a refused deck
        // returns before its picture store is read.
        const std::string damage = HostCompoundFileDamage(root);
        HostCloseFile(root);
        std::fprintf(stderr, "ppt97: %s: %s\n", file.c_str(), RefusalOf(r, damage).c_str());
        return RefusedCode(damage);
    }
    int code = kExitOk;
    if (r.status == DriveStatus::HostError) {
        std::fprintf(stderr, "ppt97: %s: host-side check failed: %s\n", file.c_str(),
                     r.error.c_str());
        code = kExitHostCheck;
    }

    // Reads the store while the compound file is still open and before the damage is asked for, so
    // that a Pictures stream that ends early is included in the damage.
    const std::vector<StorePicture> pictures = PictureStoreRead(root, sink);
    const std::string damage = HostCompoundFileDamage(root);
    HostCloseFile(root);
    if (!damage.empty()) {
        std::fprintf(stderr, "ppt97: %s: damaged: %s\n", file.c_str(), damage.c_str());
        code = std::max(code, kExitDamaged);
    }

    // A deck without pictures makes no directory of its own.
    if (!pictures.empty() && !MakeDirectories(directory, &error)) {
        std::fprintf(stderr, "ppt97: %s: %s\n", file.c_str(), error.c_str());
        return kExitUsage;
    }
    for (const StorePicture &p : pictures) {
        std::string path, writeError;
        // Without an extension there is nothing to write: the path stays empty and the line is
        // still printed, so the numbering of the store shows no gaps.
        if (!p.extension.empty()) {
            path = WriteStorePicture(p, directory, &writeError);
            if (path.empty()) {
                std::fprintf(stderr, "ppt97: %s: %s\n", file.c_str(), writeError.c_str());
                code = std::max(code, kExitHostCheck);
            }
        }
        std::string line = "{\"file\":";
        TraceAppendJsonString(line, file);
        line += ",\"picture\":" + std::to_string(p.number) + ",\"kind\":";
        TraceAppendJsonString(line, p.kind);
        // An empty path gives 0 bytes even when the picture has data, as the number describes the
        // file written and not the stored data.
        line += ",\"bytes\":" + std::to_string(path.empty() ? 0 : p.bytes.size()) + ",\"path\":";
        if (path.empty()) line += "null";
        else TraceAppendJsonString(line, path);
        line += std::string(",\"used\":") + (p.used ? "true" : "false");
        // The error of the picture itself goes before an error of writing. It is printed only
        // here, while a write error was already printed above.
        if (!p.error.empty()) {
            line += ",\"error\":";
            TraceAppendJsonString(line, p.error);
            std::fprintf(stderr, "ppt97: %s: picture %u: %s\n", file.c_str(), p.number,
                         p.error.c_str());
        } else if (!writeError.empty()) {
            line += ",\"error\":";
            TraceAppendJsonString(line, writeError);
        }
        writer.Line(line + "}");
    }
    return code;
}

int PicturesFiles(const FilterLibrary &library, const Options &o) {
    const std::string out = o.output.empty() ? "." : o.output;
    std::string error;
    if (!MakeDirectories(out, &error)) {
        std::fprintf(stderr, "ppt97: %s\n", error.c_str());
        return kExitUsage;
    }
    // The polls switch is false, as this command does not accept --polls.
    TraceWriter writer(stdout, false);
    const bool several = o.files.size() > 1;
    std::set<std::string> usedStems;
    int worst = kExitOk;
    for (const std::string &file : o.files) {
        // A single deck writes directly into the output directory. The stems are given out in the
        // order of the files, so two decks called deck.ppt use deck and deck-2 as the render
        // command does.
        std::string directory = out;
        if (several) {
            std::string stem = Stem(file);
            for (int n = 2; usedStems.count(stem) != 0; ++n) stem = Stem(file) + "-" + std::to_string(n);
            usedStems.insert(stem);
            directory = (out == "." ? std::string() : out + "/") + stem;
        }
        int code = kExitOk;
        try {
            code = PicturesFile(library, o, file, directory, writer);
        } catch (...) {
            std::fprintf(stderr, "ppt97: %s: the host ran out of memory\n", file.c_str());
            code = kExitHostCheck;
        }
        FlushLibraryMessages(file, code == kExitUnreadable || code == kExitRefused);
        worst = std::max(worst, code);
        // Flushes after each file, so its lines are out before the messages of the next one
        // appear.
        writer.Flush();
    }
    if (!writer.Flush()) {
        std::fprintf(stderr, "ppt97: writing to standard output failed\n");
        // A failed output raises the code only to 1, so a higher code from a file is not hidden.
        worst = std::max(worst, kExitUsage);
    }
    return worst;
}

// ---- trace, info and text over the files -------------------------------------------------

// Reads one file for trace, info or text into `writer`; the host's running out of memory is
// that file's failure.
int ReadFile(const FilterLibrary &library, const Options &o, const std::string &file,
             TraceWriter &writer, bool several) {
    gCurrentFile = file.c_str();
    // The value that is left when one of the readers throws, because the assignment is then not
    // completed.
    int code = kExitHostCheck;
    try {
        code = o.command == Command::Trace  ? TraceFile(library, o, file, writer, several)
               : o.command == Command::Text ? TextFile(library, o, file, writer, several)
                                            : InfoFile(library, o, file, writer);
    } catch (...) {
        std::fprintf(Messages(), "ppt97: %s: the host ran out of memory\n", file.c_str());
    }
    // Unreadable and refused files have been explained already, so the libraries' messages are
    // dropped for them. For other results they are summed up in one line.
    FlushLibraryMessages(file, code == kExitUnreadable || code == kExitRefused);
    return code;
}

// One file's output and messages, kept until those of the files before it are written.
struct FileResult {
    std::string out;
    std::string messages;
    int code = kExitOk;
    bool done = false;
};

// Reads the file into memory buffers: its output and its messages.
FileResult ReadFileBuffered(const FilterLibrary &library, const Options &o, const std::string &file,
                            bool several) {
    FileResult result;
    // open_memstream allocates and updates these buffers itself. Pointer and size are reliable
    // only after a flush or close, and the memory has to be freed by the caller even when it is
    // empty.
    char *outBytes = nullptr, *messageBytes = nullptr;
    size_t outSize = 0, messageSize = 0;
    FILE *out = open_memstream(&outBytes, &outSize);
    FILE *messages = open_memstream(&messageBytes, &messageSize);
    if (out == nullptr || messages == nullptr) {
        if (out != nullptr) std::fclose(out);
        if (messages != nullptr) std::fclose(messages);
        std::free(outBytes);
        std::free(messageBytes);
        result.messages = "ppt97: " + file + ": the host ran out of memory\n";
        result.code = kExitHostCheck;
        return result;
    }
    // Redirects the messages of this thread alone; the other threads have their own pointer.
    tMessages = messages;
    {
        // The inner scope ends the writer before its stream is closed further down, so it never
        // holds a closed stream.
        TraceWriter writer(out, o.polls);
        result.code = ReadFile(library, o, file, writer, several);
        if (!writer.Flush()) result.code = std::max(result.code, kExitHostCheck);
    }
    // Reset before the stream is closed, so that a later message on this thread falls back to
    // stderr and does not go to a closed stream.
    tMessages = nullptr;
    const bool outOk = std::fclose(out) == 0;
    std::fclose(messages);
    try {
        // The copy is made by length, so a zero byte in the output does not cut it short. It can
        // run out of memory itself, and the handler then replaces the half-made result by a
        // message.
        result.out.assign(outBytes != nullptr ? outBytes : "", outSize);
        result.messages.assign(messageBytes != nullptr ? messageBytes : "", messageSize);
    } catch (...) {
        result.out.clear();
        result.messages = "ppt97: " + file + ": the host ran out of memory\n";
        result.code = kExitHostCheck;
    }
    if (!outOk) result.code = std::max(result.code, kExitHostCheck);
    std::free(outBytes);
    std::free(messageBytes);
    return result;
}

// Reads the files with `jobs` threads; each file's output and messages are written in the
// order of the files given, as soon as every file before it is written. A slow file holds
// back the writing, not the reading: the others are read on, up to kReadAhead files beyond
// the one waited for, so that the buffered output stays bounded.
int ReadFilesInParallel(const FilterLibrary &library, const Options &o, unsigned jobs) {
    constexpr size_t kReadAhead = 1024;
    const size_t count = o.files.size();
    // One slot per file, made in advance, so that threads can store results by index without the
    // vector ever being moved.
    std::vector<FileResult> results(count);
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0;    // the next file to read
    size_t written = 0; // files written so far
    auto work = [&]() {
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> g(lock);
                // A thread waits while the next file lies 1024 or more beyond the first one not
                // written. With 10 files written, file 1033 may be started and file 1034 has to
                // wait. The test for the end comes first, so threads also wake up to leave.
                changed.wait(g, [&] { return next >= count || next < written + kReadAhead; });
                if (next >= count) return;
                i = next++;
            }
            // The reading runs without the lock, which protects only the counters and the slots;
            // holding it here would make the threads take turns.
            FileResult r = ReadFileBuffered(library, o, o.files[i], true);
            {
                std::lock_guard<std::mutex> g(lock);
                results[i] = std::move(r);
                results[i].done = true;
            }
            // The writer and the waiting readers share one condition variable, so all are woken: a
            // single notification might reach a reader while the writer is the one that could go
            // on.
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(work);

    int worst = kExitOk;
    bool outputFailed = false;
    for (size_t i = 0; i < count; ++i) {
        FileResult r;
        {
            std::unique_lock<std::mutex> g(lock);
            changed.wait(g, [&] { return results[i].done; });
            r = std::move(results[i]);
            // Replaces the slot by an empty one, so the buffers of this file are freed as soon as
            // it is written and not at the end of the run. Raising written opens the window for
            // one more file.
            results[i] = FileResult{};
            written = i + 1;
        }
        changed.notify_all();
        // The output is written outside the lock, so a slow terminal or pipe does not stop the
        // readers from storing results.
        if (!r.out.empty() && std::fwrite(r.out.data(), 1, r.out.size(), stdout) != r.out.size())
            outputFailed = true;
        // Output is flushed before the messages, so the two keep their order where both go to the
        // same place.
        if (std::fflush(stdout) != 0) outputFailed = true;
        if (!r.messages.empty()) std::fwrite(r.messages.data(), 1, r.messages.size(), stderr);
        worst = std::max(worst, r.code);
    }
    for (std::thread &t : threads) t.join();
    if (outputFailed) {
        std::fprintf(stderr, "ppt97: writing to standard output failed\n");
        worst = std::max(worst, kExitUsage);
    }
    return worst;
}

// trace (always one file at a time: its output is large), info and text.
int ReadFiles(const FilterLibrary &library, const Options &o) {
    // More threads than files would have nothing to do. The smaller number also means that jobs >
    // 1 implies several files, which is why the parallel path passes several as true.
    const unsigned jobs = static_cast<unsigned>(std::min<size_t>(o.jobs, o.files.size()));
    if (o.command != Command::Trace && jobs > 1) return ReadFilesInParallel(library, o, jobs);
    int worst = kExitOk;
    TraceWriter writer(stdout, o.polls);
    const bool several = o.files.size() > 1;
    for (const std::string &file : o.files) {
        worst = std::max(worst, ReadFile(library, o, file, writer, several));
        // Brings each file's output out before the next file's messages. With one file the flush
        // below does it.
        if (several) writer.Flush();
    }
    if (!writer.Flush()) {
        std::fprintf(stderr, "ppt97: writing to standard output failed\n");
        worst = std::max(worst, kExitUsage);
    }
    return worst;
}

#if !DZ_TOOL_RENDER
// ppt97-render beside this program (the build tree), else in the installed filter directory.
std::string RendererPath() {
    char path[PATH_MAX];
    // readlink does not add a terminator and returns the number of bytes, so one byte is kept free
    // and the zero is set by hand.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // Without the link there is no directory to search, and the bare name is returned.
    if (n <= 0) return "ppt97-render";
    path[n] = 0;
    std::string dir(path);
    // Keeps the last slash: "/opt/bin/ppt97" becomes "/opt/bin/", so the names can be added
    // directly.
    dir.resize(dir.rfind('/') + 1);
    const std::string beside = dir + "ppt97-render";
    const std::string installed = dir + DZ_INSTALLED_RENDERER;
    // The installed path is taken only when it can be run and the one beside cannot. When neither
    // can, the path beside is returned and appears in the error message of main.
    if (access(beside.c_str(), X_OK) != 0 && access(installed.c_str(), X_OK) == 0) return installed;
    return beside;
}
#endif

} // namespace

// Answers help and version before anything is loaded. The order after that matters: options,
// filter, log handlers, copy of standard input, then the command, so that render workers inherit
// all of it through fork.
int main(int argc, char **argv) {
    if (argc < 2) return Usage("no command given");
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        std::fputs(kMainHelp, stdout);
        return kExitOk;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs("ppt97 (dozud_iz97) " DZ_VERSION "\n", stdout);
        return kExitOk;
    }
#if !DZ_TOOL_RENDER
    // Drawing needs Cairo, Pango and the picture libraries; the other commands start faster
    // without them, so `render` is a program of its own that this one becomes.
    if (std::strcmp(argv[1], "render") == 0) {
        const std::string renderer = RendererPath();
        // Passes argv unchanged, with "render" still in place, so the renderer parses the same
        // command line. execv returns only when it failed, and what follows is therefore the error
        // path.
        execv(renderer.c_str(), argv);
        std::fprintf(stderr, "ppt97: cannot run the renderer %s: %s\n", renderer.c_str(),
                     std::strerror(errno));
        return kExitUsage;
    }
#endif
    Options o;
    const int parsed = ParseOptions(argc, argv, &o);
    // ParseOptions returns 0 after printing a help text, so zero has to end the program too; only
    // -1 means go on.
    if (parsed >= 0) return parsed;

    const std::string path = o.filter.empty() ? HostDefaultFilterPath() : o.filter;
    FilterLibrary library;
    std::string error;
    if (!HostLoadFilter(path, &library, &error)) {
        std::fprintf(stderr, "ppt97: cannot load the filter %s: %s\n", path.c_str(),
                     error.c_str());
        return kExitUsage;
    }

#if DZ_TOOL_RENDER
    g_log_set_default_handler(LogMessage, nullptr);
    // GLib lets the writer function be set once per process, so this belongs here and not in the
    // code that runs for each deck.
    g_log_set_writer_func(LogWriter, nullptr, nullptr);
#endif
    if (std::find(o.files.begin(), o.files.end(), "-") != o.files.end() &&
        !CopyStandardInput(&error)) {
        std::fprintf(stderr, "ppt97: %s\n", error.c_str());
        // Covers a copy that failed half way. When the temporary file could not even be made, the
        // name is empty and there is nothing to remove.
        if (!gStdinCopy.empty()) unlink(gStdinCopy.c_str());
        return kExitUsage;
    }

    // One deck read by trace, info or text is read in this process: no workers to count.
    const bool readsOneDeck = o.files.size() == 1 && (o.command == Command::Text ||
                                                      o.command == Command::Info ||
                                                      o.command == Command::Trace);
    // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into 1;
    // the upper bound is the same 256 that --jobs accepts.
    if (o.jobs == 0) o.jobs = readsOneDeck ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 256u);
#if DZ_TOOL_RENDER
    const int worst = o.command == Command::Render     ? RenderFiles(library, o)
                      : o.command == Command::Pictures ? PicturesFiles(library, o)
                                                       : ReadFiles(library, o);
#else
    const int worst = o.command == Command::Pictures ? PicturesFiles(library, o) : ReadFiles(library, o);
#endif
    std::fflush(stdout);
    // The filter stays loaded: the process ends here, and its end releases the mappings at
    // once, where unloading would first take them down one by one.
    if (!gStdinCopy.empty()) unlink(gStdinCopy.c_str());
    return worst;
}
