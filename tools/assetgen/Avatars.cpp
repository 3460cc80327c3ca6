// Built-in guest pictures: stylised portraits, each with its own colours and features.

#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"

#include <cmath>

namespace mirvo::assetgen {

namespace {

// BackHair and FrontHair both switch on this. BackHair draws something for four of the styles and
// returns for the rest, while FrontHair handles each value. A new style without a FrontHair case
// would leave its path empty and paint no hair.
enum Hair { kShort, kLong, kBun, kCurly, kTurban, kPonytail, kCap, kBald, kSpiky, kBob };
// One extra per portrait. The beard is a separate flag in Look so that it can be combined with an
// extra, as in the third look, which has both glasses and a beard.
enum Extra { kNone, kGlasses, kEarrings, kBindi, kShades, kMoustache };

// The rows of kLooks fill this by position. The first five fields are all QColor, so swapping two
// of them still compiles and merely paints the wrong thing.
struct Look {
    // bg1 is the centre of the backdrop and bg2 its rim. The hair colour also paints brows, beard
    // and moustache, so it matters even for kTurban and kCap, whose headgear has fixed colours.
    QColor bg1, bg2, skin, hair, shirt;
    Hair hairStyle;
    Extra extra;
    bool beard;
    // Has no effect together with kShades, because Face skips the whole eye, lashes included, for
    // that extra.
    bool lashes;
};

// Row order is picture order: row 0 is guest number 1. Moving a row changes which portrait a given
// sprite name shows, and also its backdrop pattern, since that follows the number and not the
// row's contents.
const Look kLooks[] = {
    {QColor(0x2E, 0x9C, 0xDB), QColor(0x0E, 0x3A, 0x6E), QColor(0xE8, 0xB8, 0x8E), QColor(0x2A, 0x1A, 0x10),
     QColor(0xE5, 0x3D, 0x3D), kShort, kNone, false, false},
    {QColor(0xF0, 0x6A, 0x9A), QColor(0x7A, 0x14, 0x46), QColor(0xC6, 0x8A, 0x5E), QColor(0x1A, 0x10, 0x0A),
     QColor(0xF5, 0xC2, 0x2E), kLong, kBindi, false, true},
    {QColor(0x4C, 0xC9, 0x7A), QColor(0x0E, 0x50, 0x2C), QColor(0x8E, 0x5A, 0x38), QColor(0x10, 0x0A, 0x06),
     QColor(0x3F, 0x51, 0xB5), kCurly, kGlasses, true, false},
    {QColor(0xFF, 0xB3, 0x47), QColor(0x9A, 0x3E, 0x06), QColor(0xF2, 0xCC, 0xA6), QColor(0xB0, 0x54, 0x1E),
     QColor(0x26, 0x9E, 0x8E), kBun, kEarrings, false, true},
    {QColor(0x9C, 0x6A, 0xE8), QColor(0x36, 0x16, 0x70), QColor(0xB7, 0x7E, 0x52), QColor(0x2A, 0x1C, 0x14),
     QColor(0xF4, 0xF1, 0xE8), kTurban, kMoustache, true, false},
    {QColor(0x3D, 0xD6, 0xD0), QColor(0x0C, 0x52, 0x5E), QColor(0xF6, 0xD5, 0xB5), QColor(0xE8, 0xC0, 0x5A),
     QColor(0xD8, 0x1B, 0x60), kPonytail, kNone, false, true},
    {QColor(0xE8, 0x4A, 0x3A), QColor(0x6A, 0x0E, 0x0A), QColor(0xD9, 0xA0, 0x72), QColor(0x30, 0x20, 0x14),
     QColor(0x21, 0x21, 0x21), kCap, kShades, false, false},
    {QColor(0x8A, 0xB4, 0x3C), QColor(0x2E, 0x4A, 0x0E), QColor(0xA8, 0x6E, 0x44), QColor(0x5A, 0x56, 0x50),
     QColor(0x79, 0x55, 0x48), kBald, kGlasses, true, false},
    {QColor(0x4A, 0x7C, 0xF0), QColor(0x12, 0x1C, 0x6A), QColor(0xEE, 0xC4, 0x9C), QColor(0x18, 0x18, 0x1E),
     QColor(0xFF, 0x98, 0x00), kSpiky, kNone, false, false},
    {QColor(0xF2, 0x8C, 0xC8), QColor(0x5E, 0x1A, 0x5A), QColor(0x9A, 0x62, 0x40), QColor(0x12, 0x0C, 0x0A),
     QColor(0x00, 0x96, 0x88), kBob, kEarrings, false, true},
};
// Must equal the number of rows above. A larger value would let DrawGuestAvatar index past the
// table, and a smaller one would leave the last rows unreachable. AddAvatars also registers this
// many guest sprites.
constexpr int kLookCount = 10;

// Partly transparent, so a line takes on some of the colour beneath it. strokePath centres the pen
// on the path, so half of w falls outside the shape.
QPen Outline(qreal w = 2.2) {
    return QPen(QColor(0x2A, 0x18, 0x10, 150), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The pattern comes from the picture number modulo 3: 1 gives rays, 2 gives dots, 3 gives rings, 4
// gives rays again. Neighbouring pictures therefore differ in pattern as well as in colour.
void Background(QPainter& p, const Look& l, int number) {
    // The bottom corners lie about 205 from this centre, just past the radius of 200. The gradient
    // pads beyond its end, so they get plain bg2.
    QRadialGradient g(QPointF(128, 96), 200);
    g.setColorAt(0, l.bg1);
    g.setColorAt(1, l.bg2);
    p.fillRect(QRectF(0, 0, 256, 256), g);
    // A pattern per picture: rings, rays or dots.
    p.setBrush(Qt::NoBrush);
    switch (number % 3) {
        case 0:
            // Radii run 40, 62, 84 and so on up to 238 and are trimmed by the canvas. The farthest
            // corner is about 187 from the centre, so the rings from 194 upwards do not show.
            for (int r = 40; r < 260; r += 22) {
                p.setPen(QPen(QColor(255, 255, 255, 22), 6));
                p.drawEllipse(QPointF(128, 120), r, r);
            }
            break;
        case 1:
            // Sixteen rays at 22.5 degrees close the full circle. Each is about 9 degrees wide,
            // which leaves gaps between them, and its length of 220 reaches past the farthest
            // corner. Save and restore keep the rotations from adding up.
            for (int k = 0; k < 16; ++k) {
                p.save();
                p.translate(128, 120);
                p.rotate(k * 22.5);
                QPainterPath ray;
                ray.moveTo(0, 0);
                ray.lineTo(-18, -220);
                ray.lineTo(18, -220);
                ray.closeSubpath();
                p.fillPath(ray, QColor(255, 255, 255, 18));
                p.restore();
            }
            break;
        default:
            // Integer division numbers the rows: y = 8 is row 0 and starts at x = 8, y = 28 is row
            // 1 and starts at x = 18. That shift of half a step staggers the dots.
            for (int y = 8; y < 256; y += 20)
                for (int x = (y / 20) % 2 ? 18 : 8; x < 256; x += 20) {
                    QPainterPath d;
                    d.addEllipse(QPointF(x, y), 2.6, 2.6);
                    p.fillPath(d, QColor(255, 255, 255, 30));
                }
            break;
    }
    // Comes after the pattern and before the figure, so it acts on the backdrop and leaves the
    // portrait untouched.
    Vignette(p, QRectF(0, 0, 256, 256), 0.5);
}

// Holds the hair that belongs behind the figure, so it has to run before Body and Head, which then
// cover its inner parts. FrontHair adds the rest of the same style later.
void BackHair(QPainter& p, const Look& l) {
    QPainterPath h;
    switch (l.hairStyle) {
        case kLong:
            h.moveTo(70, 110);
            h.cubicTo(60, 180, 64, 220, 56, 250);
            h.lineTo(200, 250);
            h.cubicTo(192, 220, 196, 180, 186, 110);
            h.cubicTo(180, 40, 76, 40, 70, 110);
            break;
        case kBob:
            h.moveTo(66, 120);
            h.cubicTo(62, 160, 70, 176, 84, 180);
            h.lineTo(172, 180);
            h.cubicTo(186, 176, 194, 160, 190, 120);
            h.cubicTo(186, 44, 70, 44, 66, 120);
            break;
        case kPonytail:
            // The path stays open. Filling closes it implicitly, but the stroke draws no line
            // along the missing side, which ends up behind the head and front hair anyway.
            h.moveTo(170, 80);
            h.cubicTo(216, 90, 222, 150, 206, 196);
            h.cubicTo(200, 160, 190, 130, 172, 118);
            break;
        case kBun:
            h.addEllipse(QPointF(128, 46), 30, 24);
            break;
        default:
            return;
    }
    p.fillPath(h, l.hair);
    p.strokePath(h, Outline(1.6));
}

// Paints shirt, neck, skin-coloured neckline and collar edge in that order, each over the last.
// The neck starts at y 160, well above the chin at 180, so that Head, drawn next, leaves no gap.
void Body(QPainter& p, const Look& l) {
    QPainterPath body;
    body.moveTo(28, 256);
    body.cubicTo(30, 212, 62, 194, 100, 186);
    body.lineTo(156, 186);
    body.cubicTo(194, 194, 226, 212, 228, 256);
    body.closeSubpath();
    QLinearGradient g(0, 186, 0, 256);
    g.setColorAt(0, Shade(l.shirt, 1.12));
    g.setColorAt(1, Shade(l.shirt, 0.75));
    p.fillPath(body, g);
    p.strokePath(body, Outline());
    QPainterPath neck = RoundRect(QRectF(108, 160, 40, 36), 10);
    p.fillPath(neck, Shade(l.skin, 0.86));
    QPainterPath collar;
    collar.moveTo(102, 188);
    collar.lineTo(128, 214);
    collar.lineTo(154, 188);
    collar.cubicTo(146, 196, 110, 196, 102, 188);
    p.fillPath(collar, Shade(l.skin, 0.9));
    p.strokePath(collar, Outline(1.6));
    // Collar edge in a lighter tone of the shirt.
    QPainterPath edge;
    // Runs outside the skin-coloured V, 6 wider at each top end and 8 lower at the point, so the
    // thick pen borders the opening instead of filling it.
    edge.moveTo(96, 188);
    edge.lineTo(128, 222);
    edge.lineTo(160, 188);
    p.strokePath(edge, QPen(Shade(l.shirt, 1.4), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void Head(QPainter& p, const Look& l) {
    // Stepping by 2 gives side the values -1 and 1, a mirroring trick used again for eyes and
    // earrings. The ears come before the head, which hides their inner part: an ear spans x 68 to
    // 88 on the left, and the head begins near 76.
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath ear;
        ear.addEllipse(QPointF(128 + side * 50, 124), 10, 15);
        p.fillPath(ear, Shade(l.skin, 0.92));
        p.strokePath(ear, Outline(1.6));
    }
    QPainterPath head;
    head.moveTo(128, 56);
    head.cubicTo(164, 56, 180, 84, 180, 118);
    head.cubicTo(180, 154, 160, 178, 128, 180);
    head.cubicTo(96, 178, 76, 154, 76, 118);
    head.cubicTo(76, 84, 92, 56, 128, 56);
    // The light centre sits up and to the left of the middle of the face, which gives the head its
    // volume.
    QRadialGradient g(QPointF(116, 104), 90);
    g.setColorAt(0, Shade(l.skin, 1.1));
    g.setColorAt(0.7, l.skin);
    g.setColorAt(1, Shade(l.skin, 0.82));
    p.fillPath(head, g);
    p.strokePath(head, Outline());
}

void Face(QPainter& p, const Look& l) {
    const QColor dark(0x2A, 0x1A, 0x12);
    for (int side = -1; side <= 1; side += 2) {
        QPointF e(128 + side * 21, 120);
        // The lenses painted later by Extras are opaque, so the eyes are left out. The brows stay
        // outside this test because they sit above the lens top at y 108.
        if (l.extra != kShades) {
            QPainterPath white;
            white.addEllipse(e, 10, 8);
            p.fillPath(white, QColor(0xFF, 0xFF, 0xFF));
            QPainterPath iris;
            iris.addEllipse(e + QPointF(0, 1), 6, 6);
            p.fillPath(iris, QColor(0x4A, 0x2E, 0x1A));
            QPainterPath pupil;
            pupil.addEllipse(e + QPointF(0, 1), 3, 3);
            p.fillPath(pupil, QColor(0x10, 0x08, 0x04));
            QPainterPath hl;
            // The offset is not multiplied by side, so both eyes catch the light from the same
            // direction. Mirroring it would make the gaze look crossed.
            hl.addEllipse(e + QPointF(-2, -2), 1.8, 1.8);
            p.fillPath(hl, Qt::white);
            if (l.lashes) {
                QPainterPath lash;
                // Here the offsets are multiplied by side, which puts the raised end of the lash
                // at the outer corner of either eye.
                lash.moveTo(e + QPointF(-side * 11, -1));
                lash.quadTo(e + QPointF(0, -12), e + QPointF(side * 12, -4));
                p.strokePath(lash, QPen(dark, 2.6, Qt::SolidLine, Qt::RoundCap));
            }
        }
        QPainterPath brow;
        brow.moveTo(e + QPointF(-12, -14));
        brow.quadTo(e + QPointF(0, -20), e + QPointF(12, -14));
        p.strokePath(brow,
                     QPen(Shade(l.hair, l.hairStyle == kBald ? 0.7 : 1.0), 4.2, Qt::SolidLine, Qt::RoundCap));
    }
    QPainterPath nose;
    nose.moveTo(128, 124);
    nose.quadTo(122, 142, 130, 144);
    p.strokePath(nose, QPen(Shade(l.skin, 0.65), 2.4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath smile;
    // Two curves between the same corners. The lower one passes y 161 in the middle and the upper
    // one y 157, which gives lips 4 thick that taper to nothing at the ends.
    smile.moveTo(112, 154);
    smile.quadTo(128, 168, 144, 154);
    smile.quadTo(128, 160, 112, 154);
    p.fillPath(smile, QColor(0xB8, 0x3A, 0x3A));
    p.strokePath(smile, QPen(QColor(0x7A, 0x1E, 0x1E), 1.6));
    QPainterPath cheeks;
    cheeks.addEllipse(QPointF(98, 146), 9, 6);
    cheeks.addEllipse(QPointF(158, 146), 9, 6);
    p.fillPath(cheeks, QColor(0xF0, 0x70, 0x70, 70));
}

// Styles that build h and break share the painting at the end: hair colour, sheen, outline.
// kTurban, kCap and kBald paint themselves and return, since that shared step would be wrong for
// them.
void FrontHair(QPainter& p, const Look& l) {
    QPainterPath h;
    switch (l.hairStyle) {
        case kShort:
        case kBob:
        case kLong:
        case kPonytail:
        case kBun: {
            h.moveTo(74, 118);
            h.cubicTo(70, 60, 110, 44, 134, 48);
            // The outer edge is common to five styles and overhangs the head by 2 on either side,
            // so no skin shows beside it. The styles differ only in the hairline drawn on the way
            // back.
            h.cubicTo(170, 50, 188, 78, 182, 118);
            if (l.hairStyle == kShort) {
                h.cubicTo(176, 96, 168, 84, 150, 80);
                h.cubicTo(130, 90, 100, 88, 90, 84);
                h.cubicTo(80, 94, 78, 104, 74, 118);
            } else {
                h.cubicTo(168, 92, 150, 78, 128, 76);
                h.cubicTo(108, 88, 92, 96, 74, 118);
            }
            break;
        }
        case kCurly: {
            // Thirteen circles, 15 degrees apart, run over the top of the head. With y pointing
            // down, 180 degrees is the left side at (70, 112) and k = 6, at 270 degrees, is the
            // crown at (128, 50).
            for (int k = 0; k < 13; ++k) {
                qreal a = (180 + k * 15) * M_PI / 180.0;
                h.addEllipse(QPointF(128 + std::cos(a) * 58, 112 + std::sin(a) * 62), 18, 18);
            }
            // The circles overlap, and the default odd-even rule would leave holes there. Winding
            // fill followed by simplified() merges them into one outline, so the later stroke does
            // not draw arcs inside the hair.
            h.setFillRule(Qt::WindingFill);
            h = h.simplified();
            QPainterPath face;
            face.addEllipse(QPointF(128, 128), 46, 44);
            h = h.subtracted(face);
            break;
        }
        case kTurban: {
            h.moveTo(70, 112);
            h.cubicTo(62, 40, 194, 40, 186, 112);
            h.cubicTo(160, 92, 96, 92, 70, 112);
            QPainterPath wrap = h;
            QLinearGradient g(70, 40, 186, 112);
            g.setColorAt(0, QColor(0xF5, 0x7C, 0x00));
            g.setColorAt(1, QColor(0xC6, 0x28, 0x28));
            p.fillPath(wrap, g);
            for (int k = 0; k < 4; ++k) {
                QPainterPath fold;
                fold.moveTo(78 + k * 4, 100 - k * 14);
                fold.cubicTo(110, 70 - k * 10, 150, 70 - k * 10, 178 - k * 4, 100 - k * 14);
                p.strokePath(fold, QPen(QColor(0x8A, 0x1A, 0x10, 150), 2.4));
            }
            p.strokePath(wrap, Outline());
            QPainterPath jewel;
            jewel.addEllipse(QPointF(128, 74), 8, 10);
            p.fillPath(jewel, Gold(QPointF(120, 64), QPointF(136, 84)));
            return;
        }
        case kCap: {
            QPainterPath cap;
            cap.moveTo(72, 106);
            cap.cubicTo(68, 44, 188, 44, 184, 106);
            cap.closeSubpath();
            p.fillPath(cap, QColor(0x1E, 0x40, 0xAF));
            p.strokePath(cap, Outline());
            QPainterPath brim;
            brim.moveTo(72, 104);
            brim.cubicTo(100, 94, 196, 92, 218, 112);
            brim.cubicTo(190, 116, 100, 112, 72, 110);
            brim.closeSubpath();
            p.fillPath(brim, QColor(0x15, 0x2E, 0x80));
            p.strokePath(brim, Outline());
            QTransform t;
            // Qt applies the last call to the points first, so the suit is scaled by 22 and then
            // moved. In the other order the offset would be scaled too.
            t.translate(128, 76);
            t.scale(22, 22);
            p.fillPath(t.map(SuitPath(0)), QColor(0xFF, 0xD5, 0x4F));
            return;
        }
        case kBald: {
            QPainterPath sides;
            sides.moveTo(76, 128);
            sides.cubicTo(74, 100, 80, 92, 86, 90);
            sides.lineTo(86, 124);
            sides.moveTo(180, 128);
            sides.cubicTo(182, 100, 176, 92, 170, 90);
            sides.lineTo(170, 124);
            p.fillPath(sides, l.hair);
            QPainterPath shine;
            shine.addEllipse(QPointF(112, 74), 16, 8);
            p.fillPath(shine, QColor(255, 255, 255, 70));
            return;
        }
        case kSpiky: {
            h.moveTo(74, 116);
            for (int k = 0; k <= 8; ++k) {
                qreal x = 76 + k * 13;
                // Odd k gives tall spikes and even k short ones, and they sink by 4 per step away
                // from the middle. For example, k = 3 has its tip at y 50, k = 4 at 64 and k = 0
                // at 80.
                h.lineTo(x - 4, 72 - (k % 2 ? 26 : 8) + std::abs(4 - k) * 4);
                h.lineTo(x + 6, 86);
            }
            h.lineTo(182, 116);
            h.cubicTo(170, 92, 90, 92, 74, 116);
            break;
        }
    }
    p.fillPath(h, l.hair);
    QLinearGradient sheen(0, 50, 0, 110);
    sheen.setColorAt(0, QColor(255, 255, 255, 50));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(h, sheen);
    p.strokePath(h, Outline(1.8));
}

// Runs last so that eyewear and jewellery lie over face and hair. The beard comes first because
// glasses or a moustache may have to go on top of it.
void Extras(QPainter& p, const Look& l) {
    if (l.beard) {
        QPainterPath beard;
        beard.moveTo(78, 126);
        beard.cubicTo(82, 176, 104, 194, 128, 194);
        beard.cubicTo(152, 194, 174, 176, 178, 126);
        beard.cubicTo(170, 150, 160, 160, 146, 162);
        beard.cubicTo(136, 150, 120, 150, 110, 162);
        beard.cubicTo(96, 160, 86, 150, 78, 126);
        p.fillPath(beard, l.hair);
        p.strokePath(beard, Outline(1.6));
    }
    switch (l.extra) {
        case kGlasses:
            // This changes the painter's own pen and brush and does not put them back. That works
            // because nothing is drawn after Extras.
            p.setPen(QPen(QColor(0x20, 0x20, 0x24), 4));
            p.setBrush(QColor(255, 255, 255, 40));
            p.drawRoundedRect(QRectF(92, 106, 32, 26), 8, 8);
            p.drawRoundedRect(QRectF(132, 106, 32, 26), 8, 8);
            p.drawLine(QPointF(124, 116), QPointF(132, 116));
            break;
        case kShades: {
            QPainterPath lens;
            lens.addRoundedRect(QRectF(90, 108, 34, 22), 8, 8);
            lens.addRoundedRect(QRectF(132, 108, 34, 22), 8, 8);
            QLinearGradient g(0, 108, 0, 130);
            g.setColorAt(0, QColor(0x40, 0x40, 0x50));
            g.setColorAt(1, QColor(0x08, 0x08, 0x10));
            p.fillPath(lens, g);
            p.setPen(QPen(QColor(0x10, 0x10, 0x14), 3));
            p.drawLine(QPointF(124, 114), QPointF(132, 114));
            p.fillPath(RoundRect(QRectF(96, 111, 10, 4), 2), QColor(255, 255, 255, 120));
            p.fillPath(RoundRect(QRectF(138, 111, 10, 4), 2), QColor(255, 255, 255, 120));
            break;
        }
        case kEarrings:
            for (int side = -1; side <= 1; side += 2) {
                QPainterPath ring;
                // An ear ends at y 139 and the ring starts at 140, so it hangs just below the
                // lobe.
                ring.addEllipse(QPointF(128 + side * 51, 146), 6, 6);
                p.strokePath(ring, QPen(Gold(QPointF(0, 140), QPointF(0, 152)), 3));
            }
            break;
        case kBindi: {
            QPainterPath dot;
            dot.addEllipse(QPointF(128, 100), 4, 4);
            p.fillPath(dot, QColor(0xD3, 0x1B, 0x3A));
            break;
        }
        case kMoustache: {
            QPainterPath m;
            m.moveTo(104, 152);
            m.cubicTo(112, 140, 124, 142, 128, 148);
            m.cubicTo(132, 142, 144, 140, 152, 152);
            m.cubicTo(142, 150, 134, 152, 128, 154);
            m.cubicTo(122, 152, 114, 150, 104, 152);
            p.fillPath(m, l.hair);
            break;
        }
        default:
            break;
    }
}

}  // namespace

QImage DrawGuestAvatar(int number, int size) {
    // Numbers count from 1 and wrap: 1 gives row 0, 10 gives row 9, 11 gives row 0 again. Adding
    // kLookCount makes 0 land on row 9, but number must not go below -9, where the index would
    // turn negative.
    const Look& l = kLooks[(number - 1 + kLookCount) % kLookCount];
    QImage img = Canvas(size, size);
    QPainter p(&img);
    Smooth(p);
    // The helpers use fixed coordinates in a 256 by 256 box. This scale maps the box to the
    // requested size, a factor of 0.5 for size 128, and must be set before the first of them runs.
    p.scale(size / 256.0, size / 256.0);
    // Painted back to front, so the order of these calls is what decides which part covers which.
    Background(p, l, number);
    BackHair(p, l);
    Body(p, l);
    Head(p, l);
    Face(p, l);
    FrontHair(p, l);
    Extras(p, l);
    p.end();
    return img;
}

namespace {

QImage DefaultAvatar() {
    QImage img = Canvas(256, 256);
    QPainter p(&img);
    Smooth(p);
    QRadialGradient g(QPointF(128, 96), 200);
    g.setColorAt(0, QColor(0x8A, 0x8F, 0x9A));
    g.setColorAt(1, QColor(0x3A, 0x3E, 0x48));
    p.fillRect(QRectF(0, 0, 256, 256), g);
    QPainterPath head;
    head.addEllipse(QPointF(128, 104), 46, 50);
    QPainterPath body;
    body.moveTo(40, 256);
    body.cubicTo(44, 190, 90, 170, 128, 170);
    body.cubicTo(166, 170, 212, 190, 216, 256);
    body.closeSubpath();
    // One gradient in canvas coordinates serves both shapes, so the tone runs on evenly from the
    // head into the shoulders.
    QLinearGradient sg(0, 60, 0, 256);
    sg.setColorAt(0, QColor(0xF2, 0xF4, 0xF8));
    sg.setColorAt(1, QColor(0xC4, 0xC8, 0xD2));
    p.fillPath(head, sg);
    p.fillPath(body, sg);
    Vignette(p, QRectF(0, 0, 256, 256), 0.4);
    p.end();
    return img;
}

}  // namespace

void AddAvatars(Catalog& c) {
    QStringList guests;
    for (int n = 1; n <= kLookCount; ++n) {
        QString name = QString("GuestProfilePic_%1").arg(n);
        guests << name;
        // n is captured by value, so each closure keeps its own number even if the catalogue runs
        // it after the loop has moved on.
        c.Sprite(name, "avatar", [n] { return DrawGuestAvatar(n, 256); });
    }
    c.List("guestSpritesList", guests);
    // Registered apart from the guest list, so a pick from guestSpritesList does not return it.
    // The role below refers to it by the same name string, and the two must stay equal.
    c.Sprite("DefaultAvatar", "avatar", DefaultAvatar);
    c.Role("defaultAvatarSprite", "DefaultAvatar");
}

}  // namespace mirvo::assetgen
