// ppt97 over the corpus of real (and deliberately damaged) presentations, run as a user runs
// it: every file ends with a defined exit code, encrypted decks are refused with -4, reading
// in pieces or coming back to saved positions says the same as a plain read, and the sections
// and page sizes agree with a reading of the records made without the filter.
#include <cstring>
#include <map>

#include "tests/e2e/e2e_support.h"

namespace {

using e2e::ProcessResult;
using e2e::RunProcess;

// Puts the tool's path in front, so a test passes only what a user would type after the program
// name. The list is taken by value because the insert changes it, and a caller such as the usage
// test still needs its own.
ProcessResult Ppt97(std::vector<std::string> args) {
    args.insert(args.begin(), e2e::ToolPath());
    return RunProcess(args);
}

// True when the compound file holds a stream "EncryptedSummary", at its root or in the dual
// storage, asked through the host's own storage routines.
bool HoldsEncryptedSummary(const std::string &file) {
    std::string error;
    HostFile *root = HostOpenCompoundFile(file.c_str(), &error);
    // A file the host cannot open as a compound file counts as holding no such stream, so the
    // encryption test passes over it.
    if (root == nullptr) return false;
    // Opens one child of a storage and gives null for a nonzero result. A handle it does return
    // belongs to the caller, who has to close it before closing the parent.
    auto has = [](HostFile *storage, int32_t mode, const char *name) -> HostFile * {
        HostOpenRequest request{};
        request.parent = storage;
        std::strcpy(request.name, name);
        HostFile *child = nullptr;
        return storage->open(&child, mode, &request, 1) == 0 ? child : nullptr;
    };
    bool found = false;
    if (HostFile *s = has(root, DZ_OPEN_STREAM, "EncryptedSummary")) {
        found = true;
        s->close(s);
    }
    // The dual storage is looked into even when the root has already answered. Handles are closed
    // from the inside out: stream, dual storage, then root.
    if (HostFile *dual = has(root, DZ_OPEN_STORAGE, "PP97_DUALSTORAGE")) {
        if (HostFile *s = has(dual, DZ_OPEN_STREAM, "EncryptedSummary")) {
            found = true;
            s->close(s);
        }
        dual->close(dual);
    }
    HostCloseFile(root);
    return found;
}

// Runs the tool in its own process for each file, so a crash or a hang shows up as a signal or a
// timeout instead of ending the test program. Code 0 is a deck read to the end, 2 a file that is
// no compound document, 3 a file the filter refused.
TEST(CorpusSweep, EveryFileEndsWithADefinedExitCode) {
    E2E_REQUIRE_CORPUS(corpus);
    const std::vector<std::string> files = e2e::CorpusFiles(corpus);
    ASSERT_FALSE(files.empty()) << "no .ppt files in " << corpus;
    std::map<int, int> codes;
    for (const std::string &file : files) {
        const ProcessResult r = Ppt97({"trace", file});
        const std::string name = e2e::BaseName(file);
        // These two are assertions, not expectations, because after a timeout or a signal r.code
        // is no exit code and the checks below would compare nonsense.
        ASSERT_FALSE(r.timedOut) << name << " did not finish";
        ASSERT_TRUE(r.exited) << name << " ended by signal " << r.code << "\n" << r.err;
        EXPECT_TRUE(r.code == 0 || r.code == 2 || r.code == 3)
            << name << " exited with " << r.code << "\n" << r.err;
        ++codes[r.code];
        if (r.code == 0) {
            // rfind with position 0 can match only at the very start, so the result 0 means that
            // the output begins with this line; text found further on would not count.
            EXPECT_EQ(r.out.rfind("{\"ep\":\"open\",\"ret\":0}\n", 0), 0u) << name;
            // The three lines have to stand next to each other: the break with 2 that ends the
            // document, the return of the read that sent it, and the close.
            EXPECT_NE(r.out.find("{\"rt\":5,\"fn\":\"SoBreak\",\"a\":[2,0]}\n{\"ep\":\"read\","
                                 "\"ret\":0}\n{\"ep\":\"close\"}\n"),
                      std::string::npos)
                << name << ": the trace does not end with the final break and close";
        }
        if (r.code == 2) {
            EXPECT_NE(r.err.find(file), std::string::npos) << "the message names the file";
            EXPECT_NE(r.err.find("cannot be read as a compound document: "), std::string::npos)
                << r.err;
        }
        if (r.code == 3) {
            EXPECT_NE(r.err.find("the filter refused the file: code -"), std::string::npos)
                << r.err;
            // The text stops right after the minus sign, so any negative result fits while an open
            // that returned 0 does not.
            EXPECT_EQ(r.out.rfind("{\"ep\":\"open\",\"ret\":-", 0), 0u) << name;
        }
    }
    // A filter that refused every file would meet all the checks in the loop, so at least one deck
    // must have been read through.
    EXPECT_GT(codes[0], 0) << "no deck was read to the end";
}

// Which decks are encrypted is settled from the storage by HoldsEncryptedSummary, not from the
// tool's own answer, so the expectation does not depend on the filter under test.
TEST(CorpusSweep, EncryptedDecksAreRefusedWithMinus4) {
    E2E_REQUIRE_CORPUS(corpus);
    int encrypted = 0;
    bool sawHello = false;
    for (const std::string &file : e2e::CorpusFiles(corpus)) {
        if (!HoldsEncryptedSummary(file)) continue;
        ++encrypted;
        sawHello |= e2e::BaseName(file) == "Password_Protected-hello.ppt";
        const ProcessResult r = Ppt97({"trace", file});
        ASSERT_TRUE(r.exited) << file;
        EXPECT_EQ(r.code, 3) << file << "\n" << r.err;
        // Compared as a whole: after a refused open the trace has no section, read or close line.
        EXPECT_EQ(r.out, "{\"ep\":\"open\",\"ret\":-4}\n") << file;
        EXPECT_NE(r.err.find("code -4 (encrypted: the deck is protected with a password)"), std::string::npos)
            << r.err;
    }
    // Keeps the test from passing on a corpus where the loop found nothing to check.
    EXPECT_GT(encrypted, 0);
    // This deck is demanded only if the corpus has it. When it is there, the loop must have found
    // its stream, which also tests HoldsEncryptedSummary itself.
    if (access((corpus + "/Password_Protected-hello.ppt").c_str(), F_OK) == 0) {
        EXPECT_TRUE(sawHello) << "Password_Protected-hello.ppt holds an EncryptedSummary stream";
    }
}

// Decks read to the end today, of different kinds: notes pages, masters, bullets, links,
// Chinese text, a dual 95/97 file with many pages.
const char *const kSampleDecks[] = {"SampleShow.ppt", "WithMaster.ppt", "bullets.ppt",
                                    "WithLinks.ppt",  "54880_chinese.ppt", "bug56240.ppt",
                                    "backgrounds.ppt", "customGeo.ppt"};

// An interrupted read returns and is called again, which adds a read line for each interruption.
// With those lines gone, the rest must agree line by line and in the same order.
std::vector<std::string> WithoutReads(const std::string &trace) {
    std::vector<std::string> lines;
    for (const std::string &l : e2e::SplitLines(trace))
        if (l.rfind("{\"ep\":\"read\"", 0) != 0) lines.push_back(l);
    return lines;
}

TEST(CorpusSweep, InterruptedReadsGiveTheSameTrace) {
    E2E_REQUIRE_CORPUS(corpus);
    for (const std::string &file : e2e::CorpusFiles(corpus)) {
        const std::string deck = e2e::BaseName(file);
        const ProcessResult plain = Ppt97({"trace", file});
        if (plain.code != 0) continue; // refused or not a compound file: nothing to read again
        // With 1, every poll stops the read; with 7, the stops are sparse and fall at other places
        // in the pages, so resuming is tried from different positions.
        for (const char *every : {"1", "7"}) {
            const ProcessResult r = Ppt97({"trace", "--interrupt-every", every, file});
            ASSERT_EQ(r.code, 0) << deck << " --interrupt-every " << every << "\n" << r.err;
            EXPECT_EQ(WithoutReads(r.out), WithoutReads(plain.out))
                << deck << " --interrupt-every " << every;
        }
        // With polls shown, every interrupting answer is marked.
        const ProcessResult polls = Ppt97({"trace", "--polls", "--interrupt-every", "1", file});
        ASSERT_EQ(polls.code, 0);
        // A poll answered with 0 ends directly after its arguments, as [10,0]}, while an
        // interrupting one has "ret":1 before the brace. Finding the first form would mean that a
        // poll was let through.
        EXPECT_EQ(polls.out.find("\"a\":[10,0]}"), std::string::npos)
            << deck << ": with every poll interrupting, each shows \"ret\":1";
    }
}

// The second reading of the sections is compared inside the tool and not printed. The output must
// therefore equal the plain trace in full, read lines included, unlike in the interruption test.
TEST(CorpusSweep, SaveRestoreRereadsTheSameAndPrintsThePlainTrace) {
    E2E_REQUIRE_CORPUS(corpus);
    for (const std::string &file : e2e::CorpusFiles(corpus)) {
        const std::string deck = e2e::BaseName(file);
        const ProcessResult plain = Ppt97({"trace", file});
        if (plain.code != 0) continue;
        const ProcessResult r = Ppt97({"trace", "--save-restore", file});
        EXPECT_EQ(r.code, 0) << deck << "\n" << r.err;
        EXPECT_EQ(r.out, plain.out) << deck;
        // Only the exit code is checked here, because the interruptions add read lines and the
        // output can no longer equal the plain trace.
        const ProcessResult both = Ppt97({"trace", "--save-restore", "--interrupt-every", "3", file});
        EXPECT_EQ(both.code, 0) << deck << "\n" << both.err;
    }
}

// All the sample decks go through one run. The tool exits with the highest code among its files,
// so a single 0 speaks for every deck.
TEST(CorpusSweep, TheCheckerAcceptsTheSampleDecksThroughTheTool) {
    E2E_REQUIRE_CORPUS(corpus);
    std::vector<std::string> args = {"trace", "--check"};
    for (const char *deck : kSampleDecks) args.push_back(corpus + "/" + deck);
    const ProcessResult r = Ppt97(args);
    EXPECT_EQ(r.code, 0) << r.err;
}

// The page table of tests/tools/corpus_pages.py: slides, notes, width, height, notes width and
// notes height per file.
std::map<std::string, std::vector<std::string>> PageTable(const std::string &corpus) {
    std::map<std::string, std::vector<std::string>> table;
    std::vector<std::string> args = {"python3", std::string(DZ_SOURCE_DIR) +
                                                    "/tests/tools/corpus_pages.py"};
    for (const std::string &f : e2e::CorpusFiles(corpus)) args.push_back(f);
    const ProcessResult r = RunProcess(args);
    // Gives an empty table when the script cannot run or fails, which the caller takes as a reason
    // to skip the test, not to fail it.
    if (!r.exited || r.code != 0) return table;
    for (const std::string &line : e2e::SplitLines(r.out)) {
        std::vector<std::string> fields;
        size_t at = 0;
        // Cuts the line at its tabs and keeps empty fields. The last field has no tab after it and
        // is added below the loop: "a", tab, "2", tab, "1" gives "a" and "2" here and "1" there.
        for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        // Lines with another number of fields are dropped. The first field becomes the key and is
        // looked up by base name later; the other six move down to the indexes 0 to 5.
        if (fields.size() == 7) table[fields[0]] = {fields.begin() + 1, fields.end()};
    }
    return table;
}

// A plain text search, not a JSON parser: it takes the first such key at or after from, at
// whatever depth it stands. A missing key gives -1, which is no valid count or size here.
long Member(const std::string &json, const std::string &key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -1;
    // The 3 covers the two quotes and the colon. For "right" found at 10, the number starts at 10
    // + 5 + 3 = 18, and strtol stops at the comma or brace behind it.
    return std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

TEST(CorpusSweep, InfoAgreesWithTheSlidesAndNotesInTheRecords) {
    E2E_REQUIRE_CORPUS(corpus);
    const auto table = PageTable(corpus);
    if (table.empty()) GTEST_SKIP() << "the page table needs python3 (python3) and gsf (libgsf-bin)";
    int compared = 0;
    for (const std::string &file : e2e::CorpusFiles(corpus)) {
        const std::string name = e2e::BaseName(file);
        const auto row = table.find(name);
        // A row with "-" for its slides has to be left out before std::stol, which throws on text
        // that is not a number.
        if (row == table.end() || row->second[0] == "-") continue;
        const ProcessResult r = Ppt97({"info", file});
        if (r.code != 0) continue;
        const long slides = std::stol(row->second[0]), notes = std::stol(row->second[1]);
        const long width = std::stol(row->second[2]), height = std::stol(row->second[3]);
        const long notesWidth = std::stol(row->second[4]), notesHeight = std::stol(row->second[5]);
        // A deck without pages still has one section.
        EXPECT_EQ(Member(r.out, "sections"), std::max(1L, slides + notes)) << name;
        // Slides have the slide size, notes pages the notes size.
        for (size_t at = r.out.find("\"notes\":"); at != std::string::npos;
             at = r.out.find("\"notes\":", at + 1)) {
            // The quoted key with its colon is 8 characters long, so the value starts at at + 8.
            // The key "notesPages" is not matched, since its quote does not follow "notes".
            const bool notesPage = r.out.compare(at + 8, 4, "true") == 0;
            // Each page writes its notes member before its bounds, so the next bounds found from
            // here are those of the same page.
            const size_t bounds = r.out.find("\"bounds\":{", at);
            if (bounds == std::string::npos) break;
            EXPECT_EQ(Member(r.out, "right", bounds), notesPage ? notesWidth : width) << name << " at " << at;
            EXPECT_EQ(Member(r.out, "bottom", bounds), notesPage ? notesHeight : height) << name << " at " << at;
        }
        ++compared;
    }
    // Rows and files can be passed over for several reasons above, so at least one real comparison
    // has to remain.
    EXPECT_GT(compared, 0);
}

TEST(Ppt97Tool, InfoOfSampleShow) {
    E2E_REQUIRE_CORPUS(corpus);
    const ProcessResult r = Ppt97({"info", corpus + "/SampleShow.ppt"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The numbers hang together: 1581 is 0x062D, the 4 sections are 2 slides and then 2 notes
    // pages, and at 576 units to the inch 5760 by 4320 is 10 by 7.5 inches. The notes pages have
    // the same two sides the other way round.
    EXPECT_EQ(r.out, "{\"file\":\"" + corpus +
                         "/SampleShow.ppt\",\"fileType\":1581,\"open\":0,\"sections\":4,"
                         "\"slides\":2,\"notesPages\":2,\"slideSize\":{\"width\":5760,"
                         "\"height\":4320,\"widthInches\":10,\"heightInches\":7.5},"
                         "\"pages\":["
                         "{\"index\":0,\"notes\":false,\"bounds\":{\"left\":0,\"top\":0,"
                         "\"right\":5760,\"bottom\":4320},\"units\":{\"x\":576,\"y\":576}},"
                         "{\"index\":1,\"notes\":false,\"bounds\":{\"left\":0,\"top\":0,"
                         "\"right\":5760,\"bottom\":4320},\"units\":{\"x\":576,\"y\":576}},"
                         "{\"index\":2,\"notes\":true,\"slide\":1,\"bounds\":{\"left\":0,\"top\":0,"
                         "\"right\":4320,\"bottom\":5760},\"units\":{\"x\":576,\"y\":576}},"
                         "{\"index\":3,\"notes\":true,\"slide\":2,\"bounds\":{\"left\":0,\"top\":0,"
                         "\"right\":4320,\"bottom\":5760},\"units\":{\"x\":576,\"y\":576}}],"
                         "\"fonts\":[\"Calibri\",\"Arial\",\"Arial Black\"],"
                         "\"properties\":{\"title\":\"SlideShow Sample\","
                         "\"subject\":\"A sample slideshow\",\"author\":\"Nick Burch\","
                         "\"keywords\":\"Sample Testing\",\"comments\":\"This is a sample "
                         "slideshow, for use with testing etc\",\"lastAuthor\":\"kiwiwings\","
                         "\"revision\":\"5\",\"company\":\"\"},\"hyperlinks\":[]}\n");
}

TEST(Ppt97Tool, TheFileTypeFollowsTheDualStorageUnlessGiven) {
    E2E_REQUIRE_CORPUS(corpus);
    const std::string dual = corpus + "/bug56240.ppt"; // holds PP97_DUALSTORAGE
    if (access(dual.c_str(), F_OK) == 0) {
        const ProcessResult r = Ppt97({"info", dual});
        ASSERT_EQ(r.code, 0) << r.err;
        // The tool prints the type in decimal, 1592 for 0x0638, and Member reads it in base 10.
        EXPECT_EQ(Member(r.out, "fileType"), 0x0638);
    }
    const std::string plain = corpus + "/SampleShow.ppt";
    // No separate check of the exit code is needed: if the run printed no type, Member gives -1
    // and the comparison fails.
    EXPECT_EQ(Member(Ppt97({"info", plain}).out, "fileType"), 0x062D);
    EXPECT_EQ(Member(Ppt97({"info", "--type", "0x0640", plain}).out, "fileType"), 0x0640);
    // Told it is dual, a file without the dual storage is not a presentation.
    const ProcessResult forced = Ppt97({"trace", "--type", "0x0638", plain});
    EXPECT_EQ(forced.code, 3);
    EXPECT_EQ(forced.out, "{\"ep\":\"open\",\"ret\":-5}\n");
    EXPECT_NE(forced.err.find("code -5 (not a presentation: "), std::string::npos) << forced.err;
}

// The codes in order are 0, 2, 3 and 0. The good deck at the end shows that the tool goes on after
// a file it could not open and one that was refused, and that the highest code wins, not the last.
TEST(Ppt97Tool, SeveralFilesExitWithTheHighestCode) {
    E2E_REQUIRE_CORPUS(corpus);
    const std::string good = corpus + "/SampleShow.ppt";
    const std::string locked = corpus + "/Password_Protected-hello.ppt";
    const ProcessResult r = Ppt97({"trace", good, "/nonexistent/deck.ppt", locked, good});
    EXPECT_EQ(r.code, 3) << r.err;
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    // A single file's trace starts directly with its open line; with several, a line naming the
    // file is expected too, here twice for the deck given twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "{\"file\":\"" + good + "\"}"), 2);
    // Only the two full readings close a document; the unreadable path and the refused deck add no
    // close line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "{\"ep\":\"close\"}"), 2);
    EXPECT_NE(r.err.find("/nonexistent/deck.ppt: cannot be read as a compound document"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(good + ": read to the end, 4 sections"), std::string::npos) << r.err;
}

TEST(Ppt97Tool, UsageErrorsExitWith1AndHelpTellsTheOptions) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char *says; // on stdout for help, on stderr otherwise
    };
    // The file x.ppt need not exist, since bad arguments must give 1 and not the 2 of an
    // unreadable file. Some options hold for one command only: --polls belongs to trace and is
    // unknown to render and info. In one case the file name stands where the number of
    // --interrupt-every belongs.
    const Case cases[] = {
        {{}, 1, "no command given"},
        {{"trace"}, 1, "no file given"},
        {{"draw", "x.ppt"}, 1, "unknown command"},
        {{"render", "x.ppt"}, 1, "render needs -o DIR"},
        {{"render", "-o", "out", "--format", "gif", "x.ppt"}, 1, "--format takes"},
        {{"render", "-o", "out", "--dpi", "0", "x.ppt"}, 1, "--dpi needs"},
        {{"render", "-o", "out", "--pages", "3-1", "x.ppt"}, 1, "--pages takes"},
        {{"render", "-o", "out", "--jobs", "0", "x.ppt"}, 1, "--jobs needs"},
        {{"render", "-o", "out", "--polls", "x.ppt"}, 1, "unknown option"},
        {{"render", "--help"}, 0, "DIR/slide-001.png"},
        {{"trace", "--bogus", "x.ppt"}, 1, "unknown option"},
        {{"trace", "--interrupt-every", "0", "x.ppt"}, 1, "--interrupt-every"},
        {{"trace", "--interrupt-every", "x.ppt"}, 1, "--interrupt-every"},
        {{"trace", "--type", "5", "x.ppt"}, 1, "--type takes"},
        {{"info", "--polls", "x.ppt"}, 1, "unknown option"},
        {{"trace", "--filter", "/nonexistent/lib.so", "x.ppt"}, 1, "cannot load the filter"},
        {{"--help"}, 0, "Exit codes"},
        {{"trace", "--help"}, 0, "--save-restore"},
        {{"info", "--help"}, 0, "\"fonts\""},
    };
    for (const Case &c : cases) {
        const ProcessResult r = Ppt97(c.args);
        std::string joined;
        for (const std::string &a : c.args) joined += a + " ";
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.err;
        // Help is an answer and goes to stdout with code 0; a usage error leaves its message on
        // stderr.
        EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.says), std::string::npos)
            << joined << ":\n" << r.out << r.err;
    }
    const ProcessResult help = Ppt97({"trace", "--help"});
    for (const char *option : {"--polls", "--interrupt-every N", "--save-restore", "--check",
                               "--type ID", "--filter PATH", "-4 encrypted, -5 not a presentation",
                               "-5 not a presentation", "-2 internal"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace

TEST(Ppt97Tool, LinksOfWithLinksAreListedAndFollowTheirText) {
    E2E_REQUIRE_CORPUS(corpus);
    const ProcessResult info = Ppt97({"info", corpus + "/WithLinks.ppt"});
    ASSERT_EQ(info.code, 0) << info.err;
    // The opening bracket makes this the first link of the list, and the comma at the end requires
    // that another one follows.
    EXPECT_NE(info.out.find("\"hyperlinks\":[{\"name\":\"http://jakarta.apache.org/poi/\",\"target\":"
                            "\"http://jakarta.apache.org/poi/\"},"),
              std::string::npos)
        << info.out;
    // The two blanks at the end of the name are part of the deck's text and must come through
    // untrimmed.
    EXPECT_NE(info.out.find("{\"name\":\"Open Jakarta POI HSSF module test  \",\"target\":"
                            "\"http://jakarta.apache.org/poi/hssf/\"}"),
              std::string::npos)
        << info.out;
    const ProcessResult text = Ppt97({"text", corpus + "/WithLinks.ppt"});
    ASSERT_EQ(text.code, 0) << text.err;
    // The line breaks on both sides make this a whole line: the link's text, then its target in
    // angle brackets.
    EXPECT_NE(text.out.find("\nJakarta HSSF <http://jakarta.apache.org/poi/hssf/>\n"), std::string::npos)
        << text.out;
}
