// Page lists as the tool's --pages option gives them: "1,3-5".
#include "host/host.h"

// Adds the pages of each item to `pages`, which is not cleared first; when a later item is bad,
// the pages of the earlier ones are already in it. "1,3-5" adds 1, 3, 4 and 5; "5-3", "0" and
// "1-2-3" are refused.
bool HostParsePages(std::string_view list, std::set<uint32_t> *pages) {
    constexpr uint32_t kMax = 99999;
    if (list.empty()) return false;
    size_t at = 0;
    // The end itself counts as a position, so that "1," yields an empty last item and is refused.
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        std::string_view item =
            list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        auto number = [](std::string_view s, uint32_t *v) {
            // Five digits at most, so the sum cannot overflow.
            if (s.empty() || s.size() > 5) return false;
            uint32_t n = 0;
            for (char c : s) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + static_cast<uint32_t>(c - '0');
            }
            if (n == 0 || n > kMax) return false;
            *v = n;
            return true;
        };
        const size_t dash = item.find('-');
        uint32_t first = 0, last = 0;
        if (dash == std::string_view::npos) {
            if (!number(item, &first)) return false;
            last = first;
        } else if (!number(item.substr(0, dash), &first) ||
                   !number(item.substr(dash + 1), &last) || last < first) {
            return false;
        }
        for (uint32_t n = first; n <= last; ++n) pages->insert(n);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return true;
}

