// The canvas's links: a shape's own hyperlink (a tag around the whole shape, outside its
// text) makes the area of what the shape draws a link on PDF pages.
#include "host/render/canvas.h"

#include <algorithm>

void PageCanvas::LinkTag(const OutputCall &call, bool open) {
    if (call.Arg(0) != DZ_TAG_HYPERLINK) return;
    const bool pdf = RenderOnPdf(cr_);
    if (!open) {
        if (pdf && !link_.empty() && linkDrawn_ && linkX1_ > linkX0_ && linkY1_ > linkY0_) {
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            RenderLinkArea(cr_, link_, linkX0_, linkY0_, linkX1_, linkY1_);
            cairo_restore(cr_);
        }
        link_.clear();
        return;
    }
    link_.clear();
    linkDrawn_ = false;
    // {0, link handle, name handle}: the address is the string the link targets.
    if (!pdf || call.payload == nullptr || call.WordCount() < 3) return;
    const auto link = doc_->links.find(static_cast<uint32_t>(call.Word(1)));
    if (link == doc_->links.end()) return;
    const auto address = doc_->strings.find(link->second.target);
    if (address == doc_->strings.end() || !RenderLinkableAddress(address->second)) return;
    link_ = address->second;
}

void PageCanvas::LinkCovers(double x0, double y0, double x1, double y1) {
    if (link_.empty() || !(x1 > x0) || !(y1 > y0)) return;
    if (!linkDrawn_) {
        linkX0_ = x0, linkY0_ = y0, linkX1_ = x1, linkY1_ = y1;
        linkDrawn_ = true;
        return;
    }
    linkX0_ = std::min(linkX0_, x0), linkY0_ = std::min(linkY0_, y0);
    linkX1_ = std::max(linkX1_, x1), linkY1_ = std::max(linkY1_, y1);
}

void PageCanvas::LinkCovers(cairo_path_t *devicePath) {
    if (link_.empty() || devicePath == nullptr) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, devicePath);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_new_path(cr_);
    cairo_restore(cr_);
    LinkCovers(x0, y0, x1, y1);
}

