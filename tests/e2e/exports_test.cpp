// dozud_iz97.so exports its entry points and constant data and nothing else.
#include <cstdio>
#include <cctype>
#include <set>

#include "tests/e2e/e2e_support.h"

namespace {

// The names between "global:" and "local:" of the export list.
std::set<std::string> ExportList(const std::string &path) {
    std::set<std::string> names;
    std::string text = e2e::ReadFile(path);
    const size_t global = text.find("global:");
    const size_t local = text.find("local:");
    if (global == std::string::npos || local == std::string::npos) return names;
    std::string name;
    for (size_t i = global + 7; i < local; ++i) {
        const char c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            name.push_back(c);
        } else if (!name.empty()) {
            names.insert(name);
            name.clear();
        }
    }
    return names;
}

TEST(Exports, DynamicSymbolsAreExactlyTheExportList) {
    const std::set<std::string> expected =
        ExportList(std::string(DZ_SOURCE_DIR) + "/filter/exports.map");
    ASSERT_GE(expected.size(), 24u) << "the export list could not be read";

    const e2e::ProcessResult nm =
        e2e::RunProcess({"nm", "-D", "--defined-only", e2e::FilterPath()});
    ASSERT_TRUE(nm.exited && nm.code == 0) << nm.err;
    std::set<std::string> defined;
    for (const std::string &line : e2e::SplitLines(nm.out)) {
        // "ADDRESS TYPE NAME", the name perhaps with a version suffix.
        const size_t space = line.rfind(' ');
        if (space == std::string::npos) continue;
        std::string name = line.substr(space + 1);
        const size_t at = name.find('@');
        if (at != std::string::npos) name.resize(at);
        defined.insert(name);
    }
    EXPECT_EQ(defined, expected);
}

} // namespace
