// The host-side check of the vector records: brackets that must open and close in order,
// point lists that deliver the points they announce, and payloads the host can read. The
// records are read through the host's vector decoder.
#include <cstddef>

#include "host/host.h"

namespace {

// Violation stores no more texts than this, so a badly broken trace cannot make the message list
// grow without limit.
constexpr size_t kMaxMessages = 50;

enum : uint32_t {
    kBeginText = DZ_VS_BEGIN_TEXT,
    kEndText = DZ_VS_END_TEXT,
    kBeginPoints = DZ_VR_BEGIN_POINTS,
    kEndPoints = DZ_VR_END_POINTS,
    kBeginPath = DZ_VR_BEGIN_PATH,
    kEndPath = DZ_VR_END_PATH,
    kBeginTransform = DZ_VR_BEGIN_TRANSFORM,
    kEndTransform = DZ_VR_END_TRANSFORM,
    kPointText = DZ_VR_POINT_TEXT,
    kPoints = DZ_VR_POINTS,
    kTextFrame = DZ_VR_TEXT_FRAME,
    kEndTextFrame = DZ_VR_END_TEXT_FRAME,
};

constexpr uint32_t kTransformHeader = sizeof(DzTransformHeader);
constexpr uint32_t kTransformItem = sizeof(DzTransformItem);
constexpr uint32_t kPointBytes = sizeof(DzPoint);

std::string Where(uint64_t line) { return "line " + std::to_string(line) + ": "; }

std::string RecordName(const OutputCall &call) {
    return std::to_string(call.code) + " (" + call.name + ")";
}

} // namespace

const char *NestingChecker::BracketName(Bracket kind) {
    switch (kind) {
    case kPath: return "path 778";
    case kPointList: return "point list 775";
    case kTransform: return "transform 782";
    case kFrame: return "text frame 804";
    case kText: return "text 1024";
    }
    // Reached only by a value that is none of the kinds above.
    return "?";
}

// Every violation is counted, but only the first 50 texts are kept: the 51st raises violations_
// and leaves messages_ as it was.
void NestingChecker::Violation(std::string message) {
    ++violations_;
    if (messages_.size() < kMaxMessages) messages_.push_back(std::move(message));
}

// Reports the open brackets from the innermost outwards, then forgets them, so a later boundary
// does not report them again. The pending point text goes too: a 786 before this boundary does not
// allow a 1024 after it.
void NestingChecker::CloseAll(const char *where) {
    for (size_t i = stack_.size(); i-- > 0;)
        Violation(Where(line_) + BracketName(stack_[i].kind) + " opened at line " +
                  std::to_string(stack_[i].line) + " is still open " + where);
    stack_.clear();
    pointTextPending_ = false;
}

// On true the matching bracket is on top of the stack but still there: the caller pops it, which
// lets kEndPoints read its counts first. On false there is nothing to pop.
bool NestingChecker::Close(Bracket kind, const OutputCall &call) {
    if (!stack_.empty() && stack_.back().kind == kind) return true;
    size_t at = stack_.size();
    while (at > 0 && stack_[at - 1].kind != kind) --at;
    // The search ran off the bottom. The stack is left as it is, so a stray end record does not
    // disturb the brackets that are open.
    if (at == 0) {
        Violation(Where(line_) + RecordName(call) + " ends a " + BracketName(kind) +
                  " that is not open");
        return false;
    }
    // The bracket is open further out: whatever was opened inside it is cut off with it.
    for (size_t i = stack_.size(); i-- > at;)
        Violation(Where(line_) + RecordName(call) + " ends the " + BracketName(kind) +
                  " of line " + std::to_string(stack_[at - 1].line) + " while the " +
                  BracketName(stack_[i].kind) + " of line " + std::to_string(stack_[i].line) +
                  " inside it is open");
    // With path, transform and frame open, an end of path finds at = 1, reports the frame and then
    // the transform, and keeps one entry, the path.
    stack_.resize(at);
    return true;
}

// Tagged spans (routines 49 and 50) nest like brackets and close with the tag they opened.
void NestingChecker::TagOpen(const OutputCall &call) { tags_.push_back({call.Arg(0), line_}); }

// Tags have a stack of their own, so a tag and a bracket may overlap without a violation. The
// search starts at the top: of two open spans with the same tag, the inner one closes.
void NestingChecker::TagClose(const OutputCall &call) {
    const uint32_t tag = call.Arg(0);
    size_t at = tags_.size();
    while (at > 0 && tags_[at - 1].tag != tag) --at;
    if (at == 0) {
        Violation(Where(line_) + "tag " + std::to_string(tag) + " closes but is not open");
        return;
    }
    for (size_t i = tags_.size(); i-- > at;)
        Violation(Where(line_) + "tag " + std::to_string(tag) + " closes while tag " +
                  std::to_string(tags_[i].tag) + " of line " + std::to_string(tags_[i].line) +
                  " inside it is open");
    // Unlike Close, this removes the match as well. With tags 5, 7 and 9 open, closing 7 finds at
    // = 2, reports 9 and leaves only 5.
    tags_.resize(at - 1);
}

void NestingChecker::TagsStillOpen(const char *where) {
    for (size_t i = tags_.size(); i-- > 0;)
        Violation(Where(line_) + "tag " + std::to_string(tags_[i].tag) + " opened at line " +
                  std::to_string(tags_[i].line) + " is still open " + where);
    tags_.clear();
}

// Entry calls and outputs other than polls share one counter, line_, and the messages give their
// positions by it.
void NestingChecker::Entry(EntryPoint ep, int32_t /*result*/) {
    ++line_;
    if (ep == EntryPoint::Close && !stack_.empty()) CloseAll("at close");
    if (ep == EntryPoint::Close && !tags_.empty()) TagsStillOpen("at close");
}

void NestingChecker::Output(const OutputCall &call) {
    // Polls return before the counter moves, so they take no line number.
    if (call.poll) return;
    ++line_;
    if (!call.known) {
        Violation(Where(line_) + "routine " + std::to_string(call.id) +
                  " is not one that the filter calls");
        return;
    }
    // Only the two section kinds require everything to be closed; any other break leaves both
    // stacks alone.
    if (call.id == SO_BREAK) {
        const uint32_t kind = call.Arg(0);
        if ((kind == DZ_BREAK_SECTION || kind == DZ_BREAK_LAST_SECTION) && !stack_.empty())
            CloseAll("at the section break");
        if ((kind == DZ_BREAK_SECTION || kind == DZ_BREAK_LAST_SECTION) && !tags_.empty())
            TagsStillOpen("at the section break");
        return;
    }
    // Tag calls do not return here: they go on to the checks below, so a tag inside a point list
    // is reported too.
    if (call.id == SO_TAG_OPEN) TagOpen(call);
    if (call.id == SO_TAG_CLOSE) TagClose(call);
    if (call.id == SO_VECTOR_RECORD || call.id == SO_VECTOR_SETTING) {
        if (call.payloadSize == 0 && call.payload != nullptr)
            Violation(Where(line_) + RecordName(call) + " has no payload but an address");
        if (call.payloadSize != 0 && call.payload == nullptr)
            Violation(Where(line_) + RecordName(call) + " has a payload size of " +
                      std::to_string(call.payloadSize) + " but no address");
        // The decoder's callbacks reach the call through current_ and use it without a null check,
        // so it has to be set before decoding and is valid only until HostDecodeVector returns.
        current_ = &call;
        HostDecodeVector(call, *this);
        current_ = nullptr;
        return;
    }
    // A tag open is the one call that may announce a payload and give no address.
    if (call.hasPayload && call.payload == nullptr && call.id != SO_TAG_OPEN)
        Violation(Where(line_) + call.name + " passed no structure");
    if (!stack_.empty() && stack_.back().kind == kPointList)
        Violation(Where(line_) + call.name + " inside the point list of line " +
                  std::to_string(stack_.back().line));
}

// The size of a record against the catalogue, then the brackets it opens or closes; the
// counts of a point list and a transform come with the decoded payload.
void NestingChecker::Record(const VectorRecord &record) {
    const OutputCall &call = *current_;
    if (record.routine == SO_VECTOR_SETTING) SettingOrder(record, call);
    else DrawingOrder(record, call);
}

// A record of the wrong size is reported but still opens or closes its bracket; otherwise its
// partner would be reported as well.
void NestingChecker::SettingOrder(const VectorRecord &record, const OutputCall &call) {
    if (record.kind == nullptr)
        Violation(Where(line_) + RecordName(call) + " is not a drawing-state record");
    else if (!record.SizeMatches())
        Violation(Where(line_) + RecordName(call) + " has " + std::to_string(call.payloadSize) +
                  " bytes of payload, not " + std::to_string(record.kind->size));

    if (!stack_.empty() && stack_.back().kind == kPointList)
        Violation(Where(line_) + RecordName(call) + " inside the point list of line " +
                  std::to_string(stack_.back().line));
    if (call.code == kBeginText) {
        // The frame must be the innermost open bracket; one further out does not count.
        const bool framed = !stack_.empty() && stack_.back().kind == kFrame;
        if (!framed && !pointTextPending_)
            Violation(Where(line_) + "text 1024 begins without a text frame 804 or point text "
                      "786 before it");
        // One 786 serves one text: a second 1024 outside a frame needs another 786.
        pointTextPending_ = false;
        stack_.push_back({kText, line_, 0, 0});
    } else if (call.code == kEndText) {
        if (Close(kText, call)) stack_.pop_back();
    }
}

void NestingChecker::DrawingOrder(const VectorRecord &record, const OutputCall &call) {
    if (record.kind == nullptr) {
        Violation(Where(line_) + RecordName(call) + " is not a drawing record");
    } else if (!record.SizeMatches()) {
        Violation(Where(line_) + RecordName(call) + " has " + std::to_string(call.payloadSize) +
                  " bytes of payload, not " + std::to_string(record.kind->size));
    } else if (call.code == kPoints && call.payloadSize % kPointBytes != 0) {
        Violation(Where(line_) + "points 787 of " + std::to_string(call.payloadSize) +
                  " bytes is not a whole number of points");
    }

    // Taken before the switch changes the stack. Only 787 and the end record belong inside a list.
    const bool inList = !stack_.empty() && stack_.back().kind == kPointList;
    if (inList && call.code != kPoints && call.code != kEndPoints)
        Violation(Where(line_) + RecordName(call) + " inside the point list of line " +
                  std::to_string(stack_.back().line));

    switch (call.code) {
    case kBeginPoints:
        // The replaced list is dropped without comparing its counts, so the mistake is reported
        // once.
        if (inList) stack_.pop_back(); // reported above; the new list replaces it
        stack_.push_back({kPointList, line_, 0, 0}); // the count comes with BeginPoints
        break;
    case kPoints:
        if (!inList) Violation(Where(line_) + "points 787 outside a point list");
        break;
    case kEndPoints:
        if (Close(kPointList, call)) {
            const Open &list = stack_.back();
            // Points add up over several records: a list that announces 5 is complete after
            // records of 2 and 3.
            if (list.points != list.count)
                Violation(Where(line_) + "the point list of line " + std::to_string(list.line) +
                          " announced " + std::to_string(list.count) + " points but gave " +
                          std::to_string(list.points));
            stack_.pop_back();
        }
        break;
    case kBeginPath:
        // The whole stack is searched, since a path may not lie inside another at any depth, even
        // with a transform between them. Transforms and frames have no such rule.
        for (const Open &o : stack_)
            if (o.kind == kPath)
                Violation(Where(line_) + "path 778 begins inside the path of line " +
                          std::to_string(o.line));
        stack_.push_back({kPath, line_, 0, 0});
        break;
    case kEndPath:
        if (Close(kPath, call)) stack_.pop_back();
        break;
    case kBeginTransform: stack_.push_back({kTransform, line_, 0, 0}); break;
    case kEndTransform:
        if (Close(kTransform, call)) stack_.pop_back();
        break;
    case kTextFrame: stack_.push_back({kFrame, line_, 0, 0}); break;
    case kEndTextFrame:
        if (Close(kFrame, call)) stack_.pop_back();
        break;
    // Stays set until the next 1024 or until CloseAll; other records in between do not clear it.
    case kPointText: pointTextPending_ = true; break;
    default: break;
    }
}

// Relies on DrawingOrder having pushed this list already, so Record must be called before it for
// the same record.
void NestingChecker::BeginPoints(const DzPointListBegin &list) {
    if (!stack_.empty() && stack_.back().kind == kPointList) stack_.back().count = list.count;
}

void NestingChecker::Points(const DzPoint * /*points*/, uint32_t count) {
    // Points outside a list are not added anywhere; DrawingOrder reports them.
    if (!stack_.empty() && stack_.back().kind == kPointList) stack_.back().points += count;
}

void NestingChecker::TransformSize(bool countMatches) {
    const uint32_t size = current_->payloadSize;
    // The size is compared with the header first because the unsigned subtraction would wrap below
    // 24. A size of 104 holds two items; 100 leaves 76, which is not a multiple of 40.
    if (size < kTransformHeader || (size - kTransformHeader) % kTransformItem != 0 || !countMatches)
        Violation(Where(line_) + "transform 782 of " + std::to_string(size) +
                  " bytes does not hold the 24-byte header and the 40-byte items it counts");
}

void NestingChecker::BeginTransform(const DzTransformHeader &header, const DzTransformItem *,
                                    uint32_t count) {
    TransformSize(header.count == count);
}

// A transform whose header is missing or has no address: its size alone is checked.
void NestingChecker::Short(const VectorRecord &record) {
    // With no header there is no count to compare, so true is passed. A record that fails
    // SizeMatches was reported by DrawingOrder and is not reported twice.
    if (record.routine == SO_VECTOR_RECORD && record.code == kBeginTransform && record.SizeMatches())
        TransformSize(true);
}

// Brackets and tags left open are reported before Ok() is called. Both stacks are then empty, so
// calling this again adds no violations.
bool NestingChecker::Finish() {
    if (!stack_.empty()) CloseAll("at the end of the trace");
    if (!tags_.empty()) TagsStillOpen("at the end of the trace");
    return Ok();
}
