// The document's hyperlinks as the filter declares them: what `ppt97 info` lists and what
// `ppt97 text` writes after a linked span.
#include <string>

#include "host/host.h"

// Attribute codes of a link definition, and the kinds of value the first code gives: a
// hyperlink's address or its location within the deck; a picture's data link names a stream
// (or a file) and a range of it instead.
constexpr uint32_t kAttrLinkTarget = DZ_ATTR_LINK_SET;
constexpr uint32_t kAttrLinkDefined = DZ_ATTR_LINK_END;
constexpr uint32_t kLinkValueTarget = DZ_LINK_ADDRESS;
constexpr uint32_t kLinkValueLocation = DZ_LINK_LOCATION;

void HyperlinkCollector::Output(const OutputCall &call) {
    static constexpr RoutineSet kIdle = IdleRoutines();
    // Between definitions a call that cannot begin one changes nothing.
    if (!Defining() && !kIdle.Has(call.id)) return;
    Take(call);
    // Between definitions only the calls that can begin one matter; within one, every call
    // does (any other call ends it).
    wants_ = Defining() ? RoutineSet::All() : kIdle;
}

void HyperlinkCollector::Take(const OutputCall &call) {
    if (call.poll) return;
    switch (call.id) {
    case SO_REGISTER_STRING:
        if (!call.hasHandle) break;
        pending_.push_back(strings_.size());
        strings_.emplace_back(call.handle, std::string(call.text));
        return;
    case SO_LINK_CREATE:
        if (!call.hasHandle) break;
        linkOpen_ = true;
        open_ = HostHyperlink{};
        open_.linkHandle = call.handle;
        targetGiven_ = false;
        hyperlink_ = false;
        return;
    case SO_ATTRIBUTE:
        if (!linkOpen_) break;
        if (call.Arg(0) == kAttrLinkTarget) {
            // Only a target or a location makes the link a hyperlink; a data link names a
            // stream and a range of it.
            if (call.Arg(1) == kLinkValueTarget || call.Arg(1) == kLinkValueLocation) {
                targetString_ = call.Arg(2);
                targetGiven_ = true;
                hyperlink_ = true;
            }
            return;
        }
        if (call.Arg(0) == kAttrLinkDefined && !hyperlink_) {
            // A picture's data link: not one of the document's hyperlinks.
            open_ = HostHyperlink{};
            linkOpen_ = false;
            pending_.clear();
            return;
        }
        if (call.Arg(0) == kAttrLinkDefined) {
            const std::string *name = nullptr;
            for (size_t i : pending_) {
                const auto &[handle, text] = strings_[i];
                if (targetGiven_ && handle == targetString_) {
                    open_.target = text;
                } else if (name == nullptr) {
                    name = &text;
                }
            }
            open_.name = name != nullptr ? *name : open_.target;
            links_.push_back(std::move(open_));
            open_ = HostHyperlink{};
            linkOpen_ = false;
            pending_.clear();
            return;
        }
        break;
    default: break;
    }
    // A definition's calls follow one another; anything else ends the strings that could
    // belong to the next one.
    pending_.clear();
    linkOpen_ = false;
}

// Links are searched before strings, so a link wins if both share a handle. The pointer leads into
// a vector and may dangle after the next Output call.
const std::string *HyperlinkCollector::TargetOf(uint32_t handle) const {
    if (handle == 0) return nullptr;
    for (const HostHyperlink &link : links_)
        if (link.linkHandle == handle) return &link.target;
    for (const auto &[h, text] : strings_)
        if (h == handle) return &text;
    return nullptr;
}

void HyperlinkCollector::AppendJson(std::string &out) const {
    out += '[';
    bool first = true;
    for (const HostHyperlink &link : links_) {
        if (!first) out += ',';
        first = false;
        out += "{\"name\":";
        TraceAppendJsonString(out, link.name);
        out += ",\"target\":";
        TraceAppendJsonString(out, link.target);
        out += '}';
    }
    out += ']';
}
