#!/usr/bin/python3
"""Exports a deck's slides to PDF with LibreOffice with every text made invisible: the
characters fully transparent and the bullets switched off, the frames and their layout left as
they are. This is the reference for pages drawn without their text.

  tools/reference/lo_notext.py DECK.ppt OUT.pdf
Run by make_reference.py once per deck under its time limit; exit 1 when the deck does not load.
Needs python3-uno; run with /usr/bin/python3.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_decks import Office, pv, uno  # noqa: E402


def hide_text(shape):
    if shape.supportsService("com.sun.star.drawing.GroupShape"):
        for i in range(shape.Count):
            hide_text(shape.getByIndex(i))
        return
    if shape.supportsService("com.sun.star.drawing.TableShape"):
        model = shape.Model
        for r in range(model.Rows.Count):
            for c in range(model.Columns.Count):
                hide_in(model.getCellByPosition(c, r))
        return
    hide_in(shape)


def hide_in(obj):
    try:
        text = obj.getText()
    except Exception:
        return
    if text is None or not text.getString():
        return
    # Transparency goes on each portion with the portion's own colour: set once over portions
    # of different colours, LibreOffice keeps one colour for all of them, opaque.
    paras = text.createEnumeration()
    while paras.hasMoreElements():
        p = paras.nextElement()
        portions = p.createEnumeration()
        while portions.hasMoreElements():
            r = portions.nextElement()
            colour = r.CharColor
            r.CharColor = 0 if colour == -1 else colour
            r.CharTransparence = 100
        try:
            p.NumberingIsNumber = False
        except Exception:
            pass  # a paragraph without numbering properties has no bullet to hide


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: lo_notext.py DECK.ppt OUT.pdf")
    deck, out = (os.path.abspath(a) for a in sys.argv[1:])
    office = Office(own_group=False)
    try:
        try:
            doc = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(deck), "_blank", 0,
                                                      (pv("Hidden", True), pv("ReadOnly", True)))
        except Exception as e:
            doc, why = None, str(e).splitlines()[0] if str(e) else type(e).__name__
        else:
            why = "no document"
        if doc is None:
            print("LibreOffice could not load the deck: %s" % why, file=sys.stderr)
            sys.exit(1)
        for pages in (doc.DrawPages, doc.MasterPages):
            for i in range(pages.Count):
                page = pages.getByIndex(i)
                for j in range(page.Count):
                    hide_text(page.getByIndex(j))
        doc.storeToURL(uno.systemPathToFileUrl(out),
                       (pv("FilterName", "impress_pdf_Export"),
                        pv("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue",
                                                 (pv("ExportHiddenSlides", True),)))))
        doc.close(True)
    finally:
        office.close()


if __name__ == "__main__":
    main()
