// Writes what Apache POI's HSLF reader sees in one .ppt as JSON: per slide its title, its text paragraphs,
// notes text, hyperlinks, master and shapes; the slide size, the masters and the picture store.
// Used only to make reference data for comparisons; the filter never depends on it.
//
//   javac -cp "/usr/share/java/poi.jar:/usr/share/java/poi-scratchpad.jar" PoiDump.java
//   java -cp ".:/usr/share/java/*" PoiDump IN.ppt OUT.json [PICTURE_DIR]
// With PICTURE_DIR, each picture's data as POI returns it is written there as picture-NNN.<type>
// (NNN: 1-based position in the picture store; jpg, png, dib, wmf, emf, pict).

import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.awt.Dimension;
import java.awt.geom.Rectangle2D;
import java.util.ArrayList;
import java.util.IdentityHashMap;
import java.util.List;

import org.apache.poi.ddf.EscherContainerRecord;
import org.apache.poi.ddf.EscherSpRecord;
import org.apache.poi.hslf.usermodel.*;
import org.apache.poi.sl.usermodel.ShapeType;

public final class PoiDump {
    // A minimal JSON writer: values are appended in order, commas handled by the caller's structure.
    static final class Json {
        final StringBuilder sb = new StringBuilder();
        final ArrayList<Boolean> first = new ArrayList<>();

        void sep() {
            if (first.isEmpty()) return;
            int i = first.size() - 1;
            if (!first.get(i)) sb.append(',');
            first.set(i, false);
        }
        Json open(char c) { sep(); sb.append(c); first.add(true); return this; }
        Json close(char c) { sb.append(c); first.remove(first.size() - 1); return this; }
        Json obj() { return open('{'); }
        Json end() { return close('}'); }
        Json arr() { return open('['); }
        Json endArr() { return close(']'); }
        Json key(String k) { sep(); str(k); sb.append(':'); first.add(true); keyPending = true; return this; }
        boolean keyPending = false;
        // After a key the next value must not get a comma; the marker pushed by key() is popped here.
        void valueStart() {
            if (keyPending) { first.remove(first.size() - 1); keyPending = false; } else sep();
        }
        void str(String s) {
            sb.append('"');
            for (int i = 0; i < s.length(); i++) {
                char c = s.charAt(i);
                switch (c) {
                    case '"': sb.append("\\\""); break;
                    case '\\': sb.append("\\\\"); break;
                    case '\n': sb.append("\\n"); break;
                    case '\r': sb.append("\\r"); break;
                    case '\t': sb.append("\\t"); break;
                    default:
                        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF && !validSurrogate(s, i))) {
                            sb.append(String.format("\\u%04x", c < 0x20 ? (int) c : 0xFFFD));
                        } else sb.append(c);
                }
            }
            sb.append('"');
        }
        static boolean validSurrogate(String s, int i) {
            char c = s.charAt(i);
            if (Character.isHighSurrogate(c)) return i + 1 < s.length() && Character.isLowSurrogate(s.charAt(i + 1));
            return i > 0 && Character.isHighSurrogate(s.charAt(i - 1));
        }
        Json s(String k, String v) { key(k); valueStart(); if (v == null) sb.append("null"); else str(v); return this; }
        Json n(String k, double v) { key(k); valueStart(); num(v); return this; }
        Json b(String k, boolean v) { key(k); valueStart(); sb.append(v); return this; }
        Json v(String v) { valueStart(); if (v == null) sb.append("null"); else str(v); return this; }
        void num(double v) {
            if (Double.isNaN(v) || Double.isInfinite(v)) sb.append("null");
            else if (v == Math.rint(v) && Math.abs(v) < 1e15) sb.append((long) v);
            else sb.append(v);
        }
        Json ko(String k) { key(k); valueStart(); sb.append('{'); first.add(true); return this; }
        Json ka(String k) { key(k); valueStart(); sb.append('['); first.add(true); return this; }
        Json nul(String k) { key(k); valueStart(); sb.append("null"); return this; }
    }

    static final List<String> errors = new ArrayList<>();

    static String describe(Throwable t) {
        String m = t.getMessage();
        return t.getClass().getName() + (m == null ? "" : ": " + m);
    }

    static String paragraphText(HSLFTextParagraph p) {
        StringBuilder sb = new StringBuilder();
        for (HSLFTextRun r : p.getTextRuns()) {
            String t = r.getRawText();
            if (t != null) sb.append(t);
        }
        String s = sb.toString();
        while (s.endsWith("\r") || s.endsWith("\n")) s = s.substring(0, s.length() - 1);
        return s.replace('\u000b', '\n').replace('\r', '\n');
    }

    // Text of the sheet: every text shape met walking the shape tree (groups and table cells
    // included), then any text list the sheet holds that no shape carries.
    static void collectText(HSLFSheet sheet, List<String> out) {
        IdentityHashMap<HSLFTextParagraph, Boolean> seen = new IdentityHashMap<>();
        try {
            walkText(sheet.getShapes(), out, seen);
        } catch (Throwable t) {
            errors.add("text walk: " + describe(t));
        }
        try {
            List<List<HSLFTextParagraph>> lists = sheet.getTextParagraphs();
            if (lists != null) {
                for (List<HSLFTextParagraph> l : lists) {
                    if (l == null || l.isEmpty() || seen.containsKey(l.get(0))) continue;
                    for (HSLFTextParagraph p : l) { seen.put(p, true); out.add(paragraphText(p)); }
                }
            }
        } catch (Throwable t) {
            errors.add("sheet text: " + describe(t));
        }
    }

    static void walkText(List<HSLFShape> shapes, List<String> out, IdentityHashMap<HSLFTextParagraph, Boolean> seen) {
        if (shapes == null) return;
        for (HSLFShape s : shapes) {
            if (s instanceof HSLFTable) {
                HSLFTable t = (HSLFTable) s;
                for (int r = 0; r < t.getNumberOfRows(); r++)
                    for (int c = 0; c < t.getNumberOfColumns(); c++) {
                        HSLFTableCell cell = t.getCell(r, c);
                        if (cell != null) textOf(cell, out, seen);
                    }
            } else if (s instanceof HSLFGroupShape) {
                walkText(((HSLFGroupShape) s).getShapes(), out, seen);
            } else if (s instanceof HSLFTextShape) {
                textOf((HSLFTextShape) s, out, seen);
            }
        }
    }

    static void textOf(HSLFTextShape ts, List<String> out, IdentityHashMap<HSLFTextParagraph, Boolean> seen) {
        List<HSLFTextParagraph> ps = ts.getTextParagraphs();
        if (ps == null) return;
        boolean any = false;
        for (HSLFTextParagraph p : ps) if (!p.getTextRuns().isEmpty()) any = true;
        if (!any) return;
        for (HSLFTextParagraph p : ps) {
            if (seen.containsKey(p)) continue;
            seen.put(p, true);
            out.add(paragraphText(p));
        }
    }

    static void hyperlinks(List<HSLFShape> shapes, Json j) {
        if (shapes == null) return;
        for (HSLFShape s : shapes) {
            if (s instanceof HSLFGroupShape) { hyperlinks(((HSLFGroupShape) s).getShapes(), j); continue; }
            if (s instanceof HSLFSimpleShape) {
                try {
                    HSLFHyperlink h = ((HSLFSimpleShape) s).getHyperlink();
                    if (h != null) link(j, "shape", "", h, s);
                } catch (Throwable t) { errors.add("shape hyperlink: " + describe(t)); }
            }
            if (s instanceof HSLFTextShape) {
                HSLFTextShape ts = (HSLFTextShape) s;
                try {
                    List<HSLFHyperlink> hs = ts.getHyperlinks();
                    String raw = ts.getRawText();
                    if (raw == null) raw = "";
                    if (hs != null) for (HSLFHyperlink h : hs) {
                        int a = Math.max(0, Math.min(raw.length(), h.getStartIndex()));
                        int b = Math.max(a, Math.min(raw.length(), h.getEndIndex()));
                        link(j, "text", raw.substring(a, b).replace('\u000b', '\n').replace('\r', '\n'), h, s);
                    }
                } catch (Throwable t) { errors.add("text hyperlink: " + describe(t)); }
            }
        }
    }

    static void link(Json j, String on, String text, HSLFHyperlink h, HSLFShape s) {
        j.obj().s("on", on).s("text", text).s("address", h.getAddress()).s("label", h.getLabel());
        String type = null;
        try { type = String.valueOf(h.getTypeEnum()); } catch (Throwable t) { /* older records */ }
        j.s("type", type).n("start", h.getStartIndex()).n("end", h.getEndIndex()).n("shape_id", s.getShapeId()).end();
    }

    static void shapes(List<HSLFShape> shapes, Json j) {
        if (shapes == null) return;
        for (HSLFShape s : shapes) {
            j.obj();
            try {
                j.n("id", s.getShapeId()).s("class", s.getClass().getSimpleName());
                int raw = -1;
                EscherContainerRecord sp = s.getSpContainer();
                if (sp != null) {
                    EscherSpRecord r = sp.getChildById(EscherSpRecord.RECORD_ID);
                    if (r != null) raw = r.getShapeType() & 0xFFF;
                }
                j.n("type", raw);
                String tn = null;
                try { ShapeType st = s.getShapeType(); if (st != null) tn = st.toString(); } catch (Throwable t) { }
                j.s("type_name", tn).s("name", s.getShapeName());
                Rectangle2D a = s.getAnchor();
                if (a != null) {
                    j.ka("anchor"); j.valueStart(); j.num(a.getX());
                    j.valueStart(); j.num(a.getY()); j.valueStart(); j.num(a.getWidth()); j.valueStart(); j.num(a.getHeight());
                    j.endArr();
                }
                j.n("rotation", s.getRotation()).b("flip_h", s.getFlipHorizontal()).b("flip_v", s.getFlipVertical());
                if (s instanceof HSLFTextShape) {
                    String t = ((HSLFTextShape) s).getRawText();
                    if (t != null && !t.isEmpty()) j.s("text", t.replace('\u000b', '\n').replace('\r', '\n'));
                }
                if (s instanceof HSLFPictureShape) {
                    try { j.n("picture_index", ((HSLFPictureShape) s).getPictureIndex()); } catch (Throwable t) { }
                }
                if (s instanceof HSLFGroupShape && !(s instanceof HSLFTable)) {
                    j.ka("children"); shapes(((HSLFGroupShape) s).getShapes(), j); j.endArr();
                }
            } catch (Throwable t) {
                j.s("error", describe(t));
            }
            j.end();
        }
    }

    static String md5(byte[] d) throws Exception {
        MessageDigest m = MessageDigest.getInstance("MD5");
        byte[] h = m.digest(d);
        StringBuilder sb = new StringBuilder();
        for (byte x : h) sb.append(String.format("%02x", x & 0xFF));
        return sb.toString();
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 2 && args.length != 3) {
            System.err.println("usage: PoiDump IN.ppt OUT.json [PICTURE_DIR]");
            System.exit(2);
        }
        Json j = new Json();
        j.obj().s("file", args[0]).s("reader", "Apache POI HSLF " + org.apache.poi.Version.getVersion());
        HSLFSlideShow ppt = null;
        try {
            ppt = new HSLFSlideShow(new FileInputStream(args[0]));
        } catch (Throwable t) {
            j.s("error", describe(t));
        }
        if (ppt != null) {
            try {
                Dimension d = ppt.getPageSize();
                j.ko("slide_size").n("width", d.getWidth()).n("height", d.getHeight()).s("unit", "pt").end();
            } catch (Throwable t) { errors.add("slide size: " + describe(t)); }
            List<HSLFSlideMaster> masters = new ArrayList<>();
            List<HSLFTitleMaster> titles = new ArrayList<>();
            try { masters = ppt.getSlideMasters(); titles = ppt.getTitleMasters(); }
            catch (Throwable t) { errors.add("masters: " + describe(t)); }
            j.ko("masters").n("slide", masters.size()).n("title", titles.size());
            j.ka("slide_refs"); for (HSLFSlideMaster m : masters) { j.valueStart(); j.num(m._getSheetRefId()); } j.endArr();
            j.ka("title_refs"); for (HSLFTitleMaster m : titles) { j.valueStart(); j.num(m._getSheetRefId()); } j.endArr();
            j.end();

            List<HSLFSlide> slides = new ArrayList<>();
            try { slides = ppt.getSlides(); } catch (Throwable t) { errors.add("slides: " + describe(t)); }
            j.ka("slides");
            int index = 0;
            for (HSLFSlide s : slides) {
                index++;
                j.obj().n("index", index);
                try {
                    j.n("number", s.getSlideNumber()).n("sheet_id", s._getSheetNumber()).n("ref", s._getSheetRefId()).b("hidden", s.isHidden());
                    HSLFMasterSheet m = null;
                    try { m = s.getMasterSheet(); } catch (Throwable t) { errors.add("slide " + index + " master: " + describe(t)); }
                    if (m == null) j.nul("master");
                    else {
                        int mi = masters.indexOf(m), ti = titles.indexOf(m);
                        j.ko("master").s("kind", mi >= 0 ? "slide" : ti >= 0 ? "title" : "unknown")
                         .n("index", mi >= 0 ? mi : ti).n("ref", m._getSheetRefId()).end();
                    }
                    String title = null;
                    try { title = s.getTitle(); } catch (Throwable t) { errors.add("slide " + index + " title: " + describe(t)); }
                    if (title == null) j.nul("title"); else j.s("title", title);
                    List<String> paras = new ArrayList<>();
                    collectText(s, paras);
                    j.ka("paragraphs"); for (String p : paras) j.v(p); j.endArr();
                    HSLFNotes n = null;
                    try { n = s.getNotes(); } catch (Throwable t) { errors.add("slide " + index + " notes: " + describe(t)); }
                    if (n == null) j.nul("notes");
                    else {
                        List<String> np = new ArrayList<>();
                        collectText(n, np);
                        j.ka("notes"); for (String p : np) j.v(p); j.endArr();
                    }
                    j.ka("hyperlinks"); hyperlinks(s.getShapes(), j); j.endArr();
                    j.ka("shapes"); shapes(s.getShapes(), j); j.endArr();
                } catch (Throwable t) {
                    j.s("error", describe(t));
                }
                j.end();
            }
            j.endArr();

            j.ka("pictures");
            try {
                int pi = 0;
                for (HSLFPictureData p : ppt.getPictureData()) {
                    pi++;
                    j.obj().n("index", pi);
                    try {
                        j.s("type", p.getType() == null ? null : p.getType().toString().toLowerCase());
                        byte[] data = p.getData();
                        j.n("size", data.length).s("md5", md5(data)).n("offset", p.getOffset());
                        byte[] raw = p.getRawData();
                        if (raw != null) j.n("raw_size", raw.length);
                        if (args.length == 3 && p.getType() != null) {
                            String ext = p.getType().toString().toLowerCase();
                            if (ext.equals("jpeg")) ext = "jpg";
                            String name = String.format("picture-%03d.%s", pi, ext);
                            java.io.File dir = new java.io.File(args[2]);
                            dir.mkdirs();
                            try (FileOutputStream o = new FileOutputStream(new java.io.File(dir, name))) { o.write(data); }
                            j.s("file", name);
                        }
                    } catch (Throwable t) { j.s("error", describe(t)); }
                    j.end();
                }
            } catch (Throwable t) { errors.add("pictures: " + describe(t)); }
            j.endArr();
        }
        j.ka("errors"); for (String e : errors) j.v(e); j.endArr();
        j.end();
        try (Writer w = new OutputStreamWriter(new FileOutputStream(args[1]), StandardCharsets.UTF_8)) {
            w.write(j.sb.toString());
            w.write('\n');
        }
    }
}
