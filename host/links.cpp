// The document's hyperlinks as the filter declares them: what `ppt97 info` lists and what
// `ppt97 text` writes after a linked span.
#include <string>

#include "host/host.h"

// Attribute codes of a hyperlink definition.
constexpr uint32_t kAttrLinkTarget = DZ_ATTR_LINK_SET;
constexpr uint32_t kAttrLinkDefined = DZ_ATTR_LINK_END;

void HyperlinkCollector::Output(const OutputCall &call) {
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
        return;
    case SO_ATTRIBUTE:
        if (!linkOpen_) break;
        if (call.Arg(0) == kAttrLinkTarget) {
            targetString_ = call.Arg(2);
            targetGiven_ = true;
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
