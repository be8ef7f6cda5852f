// Lists, with Apache POI (an independent reader of the format), the solid fill colour and the
// line colour of every shape of every slide, as host colours (0xBBGGRR) in hex, '-' for none:
//     slide <TAB> shape id <TAB> fill <TAB> line <TAB> wordart
import java.awt.Color;
import java.io.FileInputStream;
import java.util.List;
import org.apache.poi.ddf.AbstractEscherOptRecord;
import org.apache.poi.ddf.EscherProperties;
import org.apache.poi.hslf.usermodel.HSLFFill;
import org.apache.poi.hslf.usermodel.HSLFGroupShape;
import org.apache.poi.hslf.usermodel.HSLFShape;
import org.apache.poi.hslf.usermodel.HSLFSimpleShape;
import org.apache.poi.hslf.usermodel.HSLFSlide;
import org.apache.poi.hslf.usermodel.HSLFSlideShow;

public class ShapeColours {
    static String hex(Color c) {
        return c == null ? "-" : String.format("%06x", (c.getBlue() << 16) | (c.getGreen() << 8) | c.getRed());
    }

    static void walk(List<HSLFShape> shapes, int slide) {
        for (HSLFShape s : shapes) {
            if (s instanceof HSLFGroupShape) {
                walk(((HSLFGroupShape) s).getShapes(), slide);
                continue;
            }
            if (!(s instanceof HSLFSimpleShape)) continue;
            HSLFSimpleShape ss = (HSLFSimpleShape) s;
            HSLFFill f = ss.getFill();
            String fill = f != null && f.getFillType() == HSLFFill.FILL_SOLID ? hex(f.getForegroundColor()) : "-";
            AbstractEscherOptRecord opt = ss.getEscherOptRecord();
            boolean wordArt = opt != null && opt.lookup(EscherProperties.GEOTEXT__UNICODE) != null;
            System.out.println(slide + "\t" + s.getShapeId() + "\t" + fill + "\t" + hex(ss.getLineColor()) + "\t"
                               + (wordArt ? 1 : 0));
        }
    }

    public static void main(String[] args) throws Exception {
        try (HSLFSlideShow ppt = new HSLFSlideShow(new FileInputStream(args[0]))) {
            int n = 0;
            for (HSLFSlide slide : ppt.getSlides()) walk(slide.getShapes(), ++n);
        }
    }
}
