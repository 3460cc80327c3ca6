// Buttons, panels, popup frames, icons, seat pieces, status pictures and lobby mode buttons.

#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"

#include <cmath>
#include <functional>

namespace mirvo::assetgen {

namespace {

const QColor kCream(0xFF, 0xF4, 0xD6);
const QColor kDarkInk(0x2A, 0x12, 0x0A);

// The gradient runs in image coordinates from the top to the bottom edge of r, not relative to
// whatever shape is filled. Callers therefore pass the rectangle the shape was built from; with a
// taller one, part of the colour run would fall outside the shape.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// --- Buttons
// ---------------------------------------------------------------------------------------------------

struct Named {
    // Becomes part of a sprite key in AddUi, so changing it changes the key: "Green" gives
    // Button_Green_Normal and Button_Green_Pressed, and "Packed" in the later table gives
    // LastAction_Packed.
    const char* name;
    QColor colour;
};
// One row yields two sprites in AddUi, the normal and the pressed look, both shaded from this
// single base colour by Button. A new colour needs only a new row.
const Named kButtonColours[] = {
    {"Green", QColor(0x2E, 0xA8, 0x4E)},  {"Red", QColor(0xD3, 0x2F, 0x2F)},
    {"Blue", QColor(0x1E, 0x6F, 0xD9)},   {"Gold", QColor(0xE8, 0xAE, 0x2C)},
    {"Orange", QColor(0xF0, 0x7C, 0x1C)}, {"Purple", QColor(0x7E, 0x3C, 0xC8)},
    {"Grey", QColor(0x6E, 0x74, 0x80)},
};

// Paints a raised button as two copies of one rounded shape: a dark base shifted down by depth,
// and the face on top of it. Pressing moves the face down while the base shows less, so the button
// seems to sink without changing the image size.
QImage Button(const QColor& base, bool pressed, int w = 300, int h = 100) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    const qreal depth = pressed ? 2 : 7;
    // The face drops by 5 when pressed while depth falls by 5, from 7 to 2, so the base keeps its
    // bottom edge. At the default height of 100 the body is 86 high: normal ends at 4 + 86 + 7 =
    // 97, pressed at 9 + 86 + 2 = 97. Change both numbers together or the button will jump when
    // the two sprites are swapped.
    QRectF body(4, 4 + (pressed ? 5 : 0), w - 8, h - 14);
    QPainterPath base3d = RoundRect(body.translated(0, depth), body.height() * 0.32);
    QPainterPath face = RoundRect(body, body.height() * 0.32);
    DropShadow(p, base3d, QPointF(0, 2), 5, QColor(0, 0, 0, 140));
    p.fillPath(base3d, Shade(base, 0.45));
    QColor top = pressed ? Shade(base, 0.9) : Shade(base, 1.3);
    QColor bottom = pressed ? Shade(base, 0.7) : Shade(base, 0.85);
    p.fillPath(face, Vertical(body, top, bottom));
    // The highlight covers roughly the upper half of the face and is left out when pressed, which
    // together with the darker shades makes the face look pushed in.
    if (!pressed)
        Gloss(p, RoundRect(body.adjusted(6, 3, -6, -body.height() * 0.45), body.height() * 0.25), 0.5);
    p.strokePath(face, QPen(Gold(body.topLeft(), body.bottomRight()), 3));
    p.strokePath(RoundRect(body.adjusted(5, 5, -5, -5), body.height() * 0.26),
                 QPen(QColor(255, 255, 255, 50), 1.5));
    // Locals are destroyed only after the return value has been formed, so without this call the
    // painter would still be active on the image while it is being returned. The other drawing
    // functions here end their painters for the same reason.
    p.end();
    return img;
}

QImage RoundButton(bool pressed) {
    const int s = 110;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    // The centre sits 2 above the middle to leave room for the shadow, and 3 lower when pressed.
    // That gives (55, 53) and (55, 56), so the disc of radius 48 stays inside the 110 pixel canvas
    // in both states.
    QPointF c(s / 2.0, s / 2.0 - 2 + (pressed ? 3 : 0));
    QPainterPath disc;
    disc.addEllipse(c, 48, 48);
    DropShadow(p, disc, QPointF(0, pressed ? 1 : 4), 5, QColor(0, 0, 0, 160));
    p.fillPath(disc, Gold(c - QPointF(48, 48), c + QPointF(48, 48)));
    QPainterPath inner;
    inner.addEllipse(c, 42, 42);
    // The gradient's centre is moved up and to the left of the disc's centre, which makes the
    // light seem to come from that corner.
    QRadialGradient g(c - QPointF(12, 16), 60);
    g.setColorAt(0, pressed ? QColor(0x6A, 0x10, 0x22) : QColor(0xB4, 0x22, 0x3C));
    g.setColorAt(1, pressed ? QColor(0x30, 0x04, 0x0E) : QColor(0x52, 0x08, 0x16));
    p.fillPath(inner, g);
    if (!pressed) Gloss(p, inner, 0.3);
    p.end();
    return img;
}

// --- Icons
// -----------------------------------------------------------------------------------------------------

using Glyph = std::function<QPainterPath()>;

// r is the outer radius and w the thickness measured inwards, so w must be smaller than r: Ring(c,
// 80, 10) covers the band from 70 to 80. The two circles rely on the odd-even rule, under which
// the inner one becomes a hole.
QPainterPath Ring(QPointF c, qreal r, qreal w) {
    QPainterPath p;
    p.addEllipse(c, r, r);
    p.addEllipse(c, r - w, r - w);
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// Turns a centre line into a closed outline, so that a line can be filled, united with other
// shapes or subtracted from them like a solid. The round caps add w / 2 beyond both ends, which
// the coordinates of the callers have to allow for.
QPainterPath Stroke(const QPainterPath& path, qreal w) {
    QPainterPathStroker s;
    s.setWidth(w);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(path);
}

// Shared by the two sound icons. Like the other icon glyphs it is laid out in a 96 by 96 box
// centred on (48, 48), the size of the canvas in Icon, which does no scaling. The cone ends at x =
// 48, so whatever the callers add belongs to the right of that.
QPainterPath Speaker() {
    QPainterPath p;
    p.moveTo(16, 38);
    p.lineTo(30, 38);
    p.lineTo(48, 22);
    p.lineTo(48, 74);
    p.lineTo(30, 58);
    p.lineTo(16, 58);
    p.closeSubpath();
    return p;
}

QPainterPath SoundGlyph() {
    QPainterPath p = Speaker();
    for (int k = 0; k < 2; ++k) {
        QPainterPath arc;
        QRectF r(40 - k * 12, 28 - k * 12, 24 + k * 24, 40 + k * 24);
        // This is the rectangle the arc uses. For k = 0 it bounds a circle of radius 14 around
        // (50, 48), for k = 1 one of radius 26 around (58, 48), so the two waves reach x = 64 and
        // x = 84.
        r = QRectF(36 - k * 4, 48 - (14 + k * 12), 2 * (14 + k * 12), 2 * (14 + k * 12));
        // arcTo joins the current point to the start of the arc with a straight line, so the path
        // is first moved to that start. Qt measures angles counter-clockwise from three o'clock;
        // going from 50 by -100 ends at -50, an arc that opens evenly to the right.
        arc.arcMoveTo(r, 50);
        arc.arcTo(r, 50, -100);
        p.addPath(Stroke(arc, 6));
    }
    return p.simplified();
}

QPainterPath SoundOffGlyph() {
    QPainterPath p = Speaker();
    QPainterPath x;
    x.moveTo(58, 36);
    x.lineTo(80, 60);
    // The second moveTo starts a separate subpath. With a lineTo the two strokes of the cross
    // would be joined by an extra edge.
    x.moveTo(80, 36);
    x.lineTo(58, 60);
    p.addPath(Stroke(x, 7));
    return p.simplified();
}

// The phone is a rounded body with the screen cut out, leaving a frame. VibrationOffGlyph asks for
// it without waves, because it puts a slash over the phone instead.
QPainterPath PhoneGlyph(bool waves) {
    QPainterPath p = RoundRect(QRectF(34, 16, 28, 64), 6);
    QPainterPath screen = RoundRect(QRectF(39, 24, 18, 44), 2);
    p = p.subtracted(screen);
    if (waves)
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 2; ++k) {
                QPainterPath w;
                // Mirrors the waves around the phone's axis at x = 48. The inner pair lies at 26
                // and 70, the outer pair at 17 and 79, and the control point below, 4 units
                // further out, makes each one bulge away from the phone.
                qreal x = 48 + side * (22 + k * 9);
                w.moveTo(x, 34);
                w.quadTo(x + side * 4, 48, x, 62);
                p.addPath(Stroke(w, 4.5));
            }
    return p.simplified();
}

QPainterPath VibrationOffGlyph() {
    QPainterPath p = PhoneGlyph(false);
    QPainterPath slash;
    slash.moveTo(18, 80);
    slash.lineTo(78, 16);
    // A band 14 wide is cut out of the phone before the slash, 6 wide, is added along the same
    // line. That leaves 4 clear units on both sides of the slash; without the cut it would melt
    // into the frame, since an icon is filled with one colour run.
    QPainterPath gap = Stroke(slash, 14);
    p = p.subtracted(gap);
    p.addPath(Stroke(slash, 6));
    return p.simplified();
}

QPainterPath ChatGlyph() {
    QPainterPath p = RoundRect(QRectF(14, 18, 68, 46), 16);
    QPainterPath tail;
    tail.moveTo(28, 58);
    tail.lineTo(22, 80);
    tail.lineTo(46, 60);
    tail.closeSubpath();
    // The upper corners of the tail lie at y = 58 and 60, inside the bubble that ends at 64. This
    // overlap lets the union become one outline with no seam between bubble and tail.
    p = p.united(tail);
    for (int k = 0; k < 3; ++k) {
        QPainterPath dot;
        dot.addEllipse(QPointF(34 + k * 14, 41), 4.5, 4.5);
        p = p.subtracted(dot);
    }
    return p;
}

QPainterPath BackGlyph() {
    QPainterPath p;
    p.moveTo(14, 48);
    p.lineTo(44, 20);
    p.lineTo(44, 36);
    p.lineTo(82, 36);
    p.lineTo(82, 60);
    p.lineTo(44, 60);
    p.lineTo(44, 76);
    p.closeSubpath();
    return p;
}

QPainterPath GearGlyph() {
    // The gear is assembled below from a disc, eight teeth at steps of 45 degrees and a central
    // hole.
    QPainterPath p = Star(QPointF(48, 48), 8, 36, 28, -90);
    QPainterPath teeth;
    for (int k = 0; k < 8; ++k) {
        QTransform t;
        // QTransform applies the last added operation to the points first. A tooth is therefore
        // turned around the origin, where its rectangle is defined, and only then moved to the
        // centre of the icon. In the other order it would swing around the canvas corner.
        t.translate(48, 48);
        t.rotate(k * 45);
        // A tooth reaches from 22 to 38 units away from the centre while the disc has a radius of
        // 28, so it is sunk 6 units into the disc. The union below needs that overlap to give a
        // single outline.
        teeth.addPath(t.map(RoundRect(QRectF(-7, -38, 14, 16), 3)));
    }
    QPainterPath body;
    body.addEllipse(QPointF(48, 48), 28, 28);
    body = body.united(teeth);
    QPainterPath hole;
    hole.addEllipse(QPointF(48, 48), 11, 11);
    return body.subtracted(hole);
}

QPainterPath InfoGlyph() {
    QPainterPath p = Ring(QPointF(48, 48), 36, 7);
    QPainterPath dot;
    dot.addEllipse(QPointF(48, 30), 5.5, 5.5);
    // The dot lies inside both circles of the ring, and so does the stem. Under the odd-even rule
    // the third enclosing contour counts as filled again, so they show up as solid marks in the
    // ring's hole.
    p.addPath(dot);
    p.addPath(RoundRect(QRectF(43, 42, 10, 28), 3));
    return p.simplified();
}

QPainterPath CloseGlyph() {
    QPainterPath x;
    x.moveTo(24, 24);
    x.lineTo(72, 72);
    x.moveTo(72, 24);
    x.lineTo(24, 72);
    // Merges the two crossing bars into one outline, so that no contour of either bar runs through
    // the middle. CrossSign uses this path as well.
    return Stroke(x, 13).simplified();
}

QPainterPath GiftGlyph() {
    QPainterPath box = RoundRect(QRectF(18, 42, 60, 40), 4);
    QPainterPath lid = RoundRect(QRectF(14, 30, 68, 14), 4);
    QPainterPath p = box.united(lid);
    QPainterPath ribbon = QPainterPath();
    ribbon.addRect(QRectF(44, 30, 8, 52));
    // The ribbon is not painted but left open, because an icon has a single fill. The strip cut at
    // y 43 to 46 further down works the same way: it separates the lid from the box, which were
    // united just before.
    p = p.subtracted(ribbon);
    QPainterPath gapLine;
    gapLine.addRect(QRectF(14, 43, 68, 3));
    p = p.subtracted(gapLine);
    QPainterPath bow;
    bow.addEllipse(QPointF(38, 22), 10, 7);
    bow.addEllipse(QPointF(58, 22), 10, 7);
    QPainterPath holes;
    holes.addEllipse(QPointF(38, 22), 4.5, 2.5);
    holes.addEllipse(QPointF(58, 22), 4.5, 2.5);
    // The loops' holes are taken out of the bow alone before it joins the box. The loops end at y
    // = 29, one unit above the lid.
    p.addPath(bow.subtracted(holes));
    return p;
}

QPainterPath VideoGlyph() {
    QPainterPath p = RoundRect(QRectF(12, 28, 52, 40), 8);
    QPainterPath lens;
    lens.moveTo(66, 42);
    lens.lineTo(84, 30);
    lens.lineTo(84, 66);
    lens.lineTo(66, 54);
    lens.closeSubpath();
    // The lens starts at x = 66 while the camera body ends at 64, so a gap of 2 units stays
    // between them and the union keeps two separate shapes.
    p = p.united(lens);
    QPainterPath play;
    play.moveTo(30, 38);
    play.lineTo(48, 48);
    play.lineTo(30, 58);
    play.closeSubpath();
    return p.subtracted(play);
}

QPainterPath ShopGlyph() {
    QPainterPath bag;
    bag.moveTo(18, 36);
    bag.lineTo(78, 36);
    bag.lineTo(72, 82);
    bag.lineTo(24, 82);
    bag.closeSubpath();
    QPainterPath handle;
    QRectF r(34, 14, 28, 36);
    handle.arcMoveTo(r, 180);
    // Half an ellipse, from its left end over the top to its right end; the negative sweep is
    // clockwise in Qt's angles.
    handle.arcTo(r, 180, -180);
    QPainterPath p = bag.united(Stroke(handle, 6));
    QTransform t;
    // Scaling comes first and moving second for the points, so the suit outline is enlarged 22
    // times around its own origin and that origin then lands on (48, 60), in the body of the bag.
    t.translate(48, 60);
    t.scale(22, 22);
    return p.subtracted(t.map(SuitPath(1)));
}

QPainterPath CameraGlyph() {
    QPainterPath body = RoundRect(QRectF(12, 30, 72, 48), 8);
    QPainterPath top = RoundRect(QRectF(34, 20, 28, 16), 4);
    QPainterPath p = body.united(top);
    QPainterPath lens;
    lens.addEllipse(QPointF(48, 54), 17, 17);
    QPainterPath glass;
    glass.addEllipse(QPointF(48, 54), 11, 11);
    // The hole has a radius of 17 and the glass put back into it 11, which leaves an open ring 6
    // units wide around the lens.
    return p.subtracted(lens).united(glass);
}

QPainterPath FriendsGlyph() {
    QPainterPath p;
    p.addEllipse(QPointF(36, 32), 12, 12);
    QPainterPath b1;
    b1.addRoundedRect(QRectF(14, 48, 44, 32), 16, 16);
    p = p.united(b1);
    QPainterPath q;
    q.addEllipse(QPointF(64, 36), 10, 10);
    QPainterPath b2;
    b2.addRoundedRect(QRectF(50, 50, 34, 28), 14, 14);
    q = q.united(b2);
    // The stroke is centred on the front figure's outline, so half of its 6 units lies outside and
    // forms a gap of 3 between the two people. It covers only a band along the edge, which is why
    // the figure p itself also has to be subtracted from the one behind it.
    QPainterPath gap = Stroke(p, 6);
    return p.united(q.subtracted(gap).subtracted(p));
}

QPainterPath ShareGlyph() {
    QPainterPath p;
    QPointF a(24, 48), b(70, 24), c(70, 72);
    p.addEllipse(a, 11, 11);
    p.addEllipse(b, 11, 11);
    p.addEllipse(c, 11, 11);
    QPainterPath links;
    links.moveTo(a);
    links.lineTo(b);
    links.moveTo(a);
    links.lineTo(c);
    p.addPath(Stroke(links, 6));
    // The links run to the centres of the discs and overlap them. With winding fill the overlaps
    // stay solid, while the odd-even rule could leave holes there, and simplified takes the fill
    // rule into account when it merges the contours.
    p.setFillRule(Qt::WindingFill);
    return p.simplified();
}

QPainterPath TrophyGlyph() {
    QPainterPath cup;
    cup.moveTo(28, 16);
    cup.lineTo(68, 16);
    cup.cubicTo(68, 46, 60, 58, 48, 60);
    cup.cubicTo(36, 58, 28, 46, 28, 16);
    QPainterPath handles;
    handles.addEllipse(QRectF(14, 20, 22, 24));
    handles.addEllipse(QRectF(60, 20, 22, 24));
    // The handles are full ellipses drawn as lines. Their inner parts fall within the cup and
    // vanish in the union, so only the outer loops remain visible.
    QPainterPath p = cup.united(Stroke(handles, 6));
    p = p.united(RoundRect(QRectF(43, 58, 10, 12), 2));
    p = p.united(RoundRect(QRectF(30, 70, 36, 10), 3));
    return p.subtracted(Star(QPointF(48, 34), 5, 10, 4.5));
}

QPainterPath PowerGlyph() {
    QPainterPath arc;
    QRectF r(20, 22, 56, 56);
    arc.arcMoveTo(r, 60);
    arc.arcTo(r, 60, 300 - 0);
    arc = QPainterPath();
    arc.arcMoveTo(r, 60);
    arc.arcTo(r, 60, 300 - 360 + 360 - 60);
    QPainterPath ring;
    ring.arcMoveTo(r, 55);
    // Starts at 55 degrees and goes clockwise by 290, ending at -235, which is the same as 125.
    // The opening is thus 70 degrees wide and centred on 90, the top, where the stem passes
    // through.
    ring.arcTo(r, 55, -290);
    QPainterPath stem;
    stem.moveTo(48, 16);
    stem.lineTo(48, 48);
    QPainterPath p = Stroke(ring, 8).united(Stroke(stem, 8));
    return p;
}

QPainterPath PlusGlyph() {
    QPainterPath x;
    x.moveTo(48, 18);
    x.lineTo(48, 78);
    x.moveTo(18, 48);
    x.lineTo(78, 48);
    return Stroke(x, 14).simplified();
}

QPainterPath MenuGlyph() {
    QPainterPath p;
    // A corner radius of 5 is half the bar height of 10, so the bars end in half circles. They lie
    // 20 apart and do not touch, which is why no merging is needed.
    for (int k = 0; k < 3; ++k) p.addPath(RoundRect(QRectF(18, 24 + k * 20, 60, 10), 5));
    return p;
}

QPainterPath ThemeGlyph() {
    QPainterPath pal;
    pal.moveTo(48, 14);
    pal.cubicTo(80, 14, 86, 40, 82, 52);
    pal.cubicTo(78, 62, 64, 56, 60, 64);
    pal.cubicTo(56, 74, 66, 82, 52, 82);
    pal.cubicTo(26, 82, 12, 64, 12, 46);
    pal.cubicTo(12, 28, 28, 14, 48, 14);
    // The paint wells are cut out of the palette one after another, so they show the background
    // and not a second colour.
    for (QPointF h : {QPointF(32, 36), QPointF(48, 26), QPointF(66, 34), QPointF(28, 56)}) {
        QPainterPath d;
        d.addEllipse(h, 6, 6);
        pal = pal.subtracted(d);
    }
    return pal;
}

QPainterPath MailGlyph() {
    QPainterPath p = RoundRect(QRectF(12, 24, 72, 50), 6);
    QPainterPath flap;
    flap.moveTo(16, 28);
    flap.lineTo(48, 54);
    flap.lineTo(80, 28);
    // The fold is cut as a groove. Its ends with their round caps stop at x = 13.5 and y = 25.5,
    // short of the envelope's edges at 12 and 24, so the outer rim stays unbroken.
    return p.subtracted(Stroke(flap, 5));
}

// Used by the Lock icon, LockImage and the private mode button, each of which places or scales it
// with fixed numbers. UnlockImage repeats the measures of body and keyhole, so a change here has
// to be carried over to it.
QPainterPath LockGlyph() {
    QPainterPath body = RoundRect(QRectF(20, 42, 56, 42), 8);
    QPainterPath shackle;
    QRectF r(30, 14, 36, 44);
    shackle.arcMoveTo(r, 180);
    shackle.arcTo(r, 180, -180);
    // The legs go down to y = 44, 2 units past the top of the body, so that the union fuses the
    // shackle with it. The arc ends at the right leg, which is why the left one needs a moveTo of
    // its own.
    shackle.lineTo(66, 44);
    shackle.moveTo(30, 36);
    shackle.lineTo(30, 44);
    QPainterPath p = body.united(Stroke(shackle, 8));
    QPainterPath hole;
    hole.addEllipse(QPointF(48, 58), 6, 6);
    hole.addRect(QRectF(45, 60, 6, 12));
    return p.subtracted(hole);
}

QPainterPath GuestGlyph() {
    QPainterPath p;
    p.addEllipse(QPointF(48, 32), 16, 16);
    QPainterPath b;
    b.moveTo(16, 82);
    b.cubicTo(16, 56, 34, 52, 48, 52);
    b.cubicTo(62, 52, 80, 56, 80, 82);
    b.closeSubpath();
    return p.united(b);
}

QPainterPath CoinsGlyph() {
    QPainterPath stack;
    for (int k = 0; k < 3; ++k) {
        // The discs are 13 high and 15 apart, which leaves slits of 2 units between them: the tops
        // lie at y = 64, 49 and 34, built from the bottom upwards.
        QPainterPath disc = RoundRect(QRectF(14, 64 - k * 15, 46, 13), 6.5);
        stack = k == 0 ? disc : stack.subtracted(Stroke(disc, 4)).united(disc);
    }
    QPainterPath coin;
    coin.addEllipse(QPointF(64, 38), 19, 19);
    // The large coin overlaps the right side of the stack. Cutting with a stroke of 6 first clears
    // 3 units around the coin, so it stands apart from the discs even though the icon has just one
    // fill.
    QPainterPath p = stack.subtracted(Stroke(coin, 6)).united(coin);
    return p.subtracted(Star(QPointF(64, 38), 5, 10, 4.2));
}

// Gives the glyphs their common look. A glyph returns only its outline, in the coordinates of the
// 96 by 96 canvas, and the shadow, the dark rim and the cream to gold fill are added here.
QImage Icon(const Glyph& glyph) {
    QImage img = Canvas(96, 96);
    QPainter p(&img);
    Smooth(p);
    QPainterPath g = glyph();
    DropShadow(p, g, QPointF(0, 3), 4, QColor(0, 0, 0, 170));
    // The rim is stroked before the fill. The fill then covers the inner half of the 3 unit line,
    // so 1.5 units remain outside the shape and thin details inside are not eaten up by ink.
    p.strokePath(g, QPen(kDarkInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Fixed to the canvas and not to the glyph's bounds, so a given height has the same tone in
    // each icon and a row of them looks evenly lit.
    QLinearGradient fill(0, 10, 0, 86);
    fill.setColorAt(0, QColor(0xFF, 0xFC, 0xEE));
    fill.setColorAt(1, QColor(0xF2, 0xD6, 0x8E));
    p.fillPath(g, fill);
    p.end();
    return img;
}

// --- Panels and frames
// -----------------------------------------------------------------------------------------

QImage Panel(int w, int h, const QColor& top, const QColor& bottom, int alpha, bool goldEdge,
             qreal radius = 24) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    // The margin is 6 on three sides but 8 at the bottom, where the shadow is shifted to. For 400
    // by 300 the panel itself is 388 by 286.
    QRectF r(6, 6, w - 12, h - 14);
    QPainterPath shape = RoundRect(r, radius);
    DropShadow(p, shape, QPointF(0, 4), 6, QColor(0, 0, 0, 150));
    p.fillPath(shape, Vertical(r, WithAlpha(top, alpha), WithAlpha(bottom, alpha)));
    if (goldEdge) {
        p.strokePath(shape, QPen(Gold(r.topLeft(), r.bottomRight()), 3.5));
        // The thin inner line runs 7 units inside the edge with a radius smaller by 6, which keeps
        // its corners roughly parallel to the outer ones. A panel with a gold edge therefore needs
        // a radius above 6.
        p.strokePath(RoundRect(r.adjusted(7, 7, -7, -7), radius - 6),
                     QPen(QColor(0xE8, 0xC0, 0x60, 90), 1.2));
    } else {
        p.strokePath(shape, QPen(QColor(255, 255, 255, 40), 1.5));
    }
    p.end();
    return img;
}

// Layers the frame from back to front: a gold plate, a dark red field on top that leaves the plate
// visible as a border, then the lattice, the inner line and the corner stars.
QImage PopupFrame(int w, int h) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(14, 14, w - 28, h - 30);
    QPainterPath shape = RoundRect(r, 30);
    DropShadow(p, shape, QPointF(0, 10), 14, QColor(0, 0, 0, 190));
    p.fillPath(shape, Gold(r.topLeft(), r.bottomRight()));
    // The inset of 9 is the width of the gold border. For the 960 by 600 frame the plate is 932 by
    // 570 and the inner field 914 by 552.
    QRectF in = r.adjusted(9, 9, -9, -9);
    QPainterPath inner = RoundRect(in, 24);
    QRadialGradient g(in.center() - QPointF(0, in.height() * 0.3), in.width() * 0.7);
    g.setColorAt(0, QColor(0x8E, 0x1A, 0x32));
    g.setColorAt(0.7, QColor(0x52, 0x0A, 0x1E));
    g.setColorAt(1, QColor(0x30, 0x04, 0x10));
    p.fillPath(inner, g);
    // The clip is needed only for the lattice and the vignette, which would otherwise run over the
    // gold border. The matching restore removes it before the inner line and the ornaments are
    // drawn.
    p.save();
    p.setClipPath(inner);
    // Faint diamond lattice.
    p.setPen(QPen(QColor(255, 210, 140, 14), 1));
    // Each step draws two lines that shift sideways by exactly h over the height h, so they stand
    // at 45 degrees and cross into diamonds. Starting at -h is needed because a line beginning
    // there reaches x = 0 only at the bottom; starting at 0 would leave the lower left corner
    // without one set of lines.
    for (int k = -h; k < w + h; k += 26) {
        p.drawLine(QPointF(k, 0), QPointF(k + h, h));
        p.drawLine(QPointF(k + h, 0), QPointF(k, h));
    }
    Vignette(p, in, 0.4);
    p.restore();
    p.strokePath(RoundRect(in.adjusted(8, 8, -8, -8), 18), QPen(QColor(0xE8, 0xC0, 0x60, 120), 1.5));
    // Corner ornaments.
    for (QPointF c : {in.topLeft() + QPointF(22, 22), in.topRight() + QPointF(-22, 22),
                      in.bottomLeft() + QPointF(22, -22), in.bottomRight() + QPointF(-22, -22)}) {
        QPainterPath star = Star(c, 4, 12, 3.5);
        p.fillPath(star, Gold(c - QPointF(12, 12), c + QPointF(12, 12)));
    }
    p.end();
    // The seed text holds only the width, so the two sizes registered in AddUi use "PopupFrame960"
    // and "PopupFrame640". Frames of equal width but different height would share a seed. The
    // painter is ended before this because the noise works on the image itself.
    Rng rng(QString("PopupFrame%1").arg(w));
    AddNoise(img, rng, 4);
    return img;
}

QImage TitleRibbon() {
    const int w = 560, h = 100;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QPainterPath tails;
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath t;
        // side mirrors the tail around the middle of the ribbon. The left tail runs from x = 60
        // out to 8, the right one from 500 out to 552.
        qreal x0 = w / 2.0 + side * 220, x1 = w / 2.0 + side * 272;
        t.moveTo(x0, 30);
        t.lineTo(x1, 30);
        // Pulls the middle of the outer edge 18 units back towards the band, to x = 26 on the left
        // and 534 on the right, which gives the notched end of a ribbon.
        t.lineTo(x1 - side * 18, 56);
        t.lineTo(x1, 84);
        t.lineTo(x0, 84);
        t.closeSubpath();
        tails.addPath(t);
    }
    p.fillPath(tails, Vertical(QRectF(0, 30, w, 54), QColor(0x9A, 0x6A, 0x1A), QColor(0x5A, 0x3A, 0x08)));
    p.strokePath(tails, QPen(kDarkInk, 2));
    QPainterPath band;
    band.moveTo(52, 16);
    // The lower curve further down repeats this one 60 units deeper, so the band keeps its height
    // while it arches. The middle of the upper edge lies at y = 8.5 against 16 at the ends. The
    // band is painted after the tails and covers their inner ends.
    band.cubicTo(200, 6, 360, 6, w - 52, 16);
    band.lineTo(w - 52, 76);
    band.cubicTo(360, 66, 200, 66, 52, 76);
    band.closeSubpath();
    DropShadow(p, band, QPointF(0, 4), 6, QColor(0, 0, 0, 170));
    p.fillPath(band, Gold(QPointF(0, 8), QPointF(0, 76)));
    p.strokePath(band, QPen(kDarkInk, 2.5));
    p.end();
    return img;
}

// The plain strip behind the message bars, the grey bars and NameBox. It has no shadow, so a
// margin of 2 is enough to hold the outer half of the 2.5 wide gold line. A radius of 30 at a
// height of 64 gives full half-circle ends, as the strip itself is 60 high.
QImage Bar(int w, int h, const QColor& top, const QColor& bottom, bool goldEdge, qreal radius) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(2, 2, w - 4, h - 4);
    QPainterPath shape = RoundRect(r, radius);
    p.fillPath(shape, Vertical(r, top, bottom));
    if (goldEdge) p.strokePath(shape, QPen(Gold(r.topLeft(), r.bottomRight()), 2.5));
    p.end();
    return img;
}

// Fills its canvas from edge to edge, without margin or rounded corners. The bottom variant swaps
// the direction of the gradient and the side of the gold line, so the line lies on the inner edge
// in both cases when one bar is at the top and the other at the bottom of the screen.
QImage HeaderBar(int w, int h, bool top) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(0, 0, w, h);
    p.fillRect(r, Vertical(r, top ? QColor(0x5A, 0x0A, 0x20, 245) : QColor(0x2A, 0x04, 0x10, 200),
                           top ? QColor(0x2A, 0x04, 0x10, 235) : QColor(0x5A, 0x0A, 0x20, 250)));
    const qreal y = top ? h - 3 : 3;
    p.setPen(QPen(Gold(QPointF(0, 0), QPointF(w, 0)), 4));
    p.drawLine(QPointF(0, y), QPointF(w, y));
    // Starting at half a step keeps the row of stars symmetric when the width is a multiple of 80:
    // at 1280 the 16 stars run from x = 40 to x = 1240.
    for (int x = 40; x < w; x += 80) p.fillPath(Star(QPointF(x, y), 4, 7, 2), QColor(0xF6, 0xDA, 0x84));
    p.end();
    return img;
}

// Both states draw the same box and differ only in the tick, so exchanging the sprites does not
// move the box.
QImage CheckBox(bool filled) {
    QImage img = Canvas(56, 56);
    QPainter p(&img);
    Smooth(p);
    QRectF r(6, 6, 44, 44);
    QPainterPath box = RoundRect(r, 9);
    DropShadow(p, box, QPointF(0, 2), 3, QColor(0, 0, 0, 140));
    p.fillPath(box, Vertical(r, QColor(0x2E, 0x7D, 0x32), QColor(0x1B, 0x4D, 0x20)));
    p.strokePath(box, QPen(QColor(0xA5, 0xE0, 0x9A), 2.5));
    if (filled) {
        QPainterPath tick;
        tick.moveTo(16, 29);
        tick.lineTo(25, 38);
        tick.lineTo(41, 18);
        p.strokePath(tick, QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.end();
    return img;
}

QImage PageDot(bool filled) {
    QImage img = Canvas(24, 24);
    QPainter p(&img);
    Smooth(p);
    if (filled) {
        QPainterPath d;
        d.addEllipse(QPointF(12, 12), 9, 9);
        p.fillPath(d, Gold(QPointF(3, 3), QPointF(21, 21)));
    } else {
        p.setPen(QPen(QColor(255, 240, 200, 200), 2));
        // The pen is 2 wide and centred on a radius of 8, so the hollow dot reaches out to 9, the
        // radius of the filled one. Both therefore look equally large in a row.
        p.drawEllipse(QPointF(12, 12), 8, 8);
    }
    p.end();
    return img;
}

// Background and fill are drawn on the same canvas with the same shape, so one can be laid exactly
// over the other. Half the height as radius makes the ends round.
QImage ProgressBar(bool fill) {
    const int w = 420, h = 30;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(2, 2, w - 4, h - 4);
    QPainterPath shape = RoundRect(r, r.height() / 2);
    if (fill) {
        p.fillPath(shape, Vertical(r, QColor(0x8B, 0xE8, 0x5A), QColor(0x2E, 0x9A, 0x2E)));
        Gloss(p, shape, 0.5);
    } else {
        p.fillPath(shape, QColor(0x10, 0x06, 0x08, 220));
        p.strokePath(shape, QPen(Gold(r.topLeft(), r.bottomRight()), 2));
    }
    p.end();
    return img;
}

QImage InputField() {
    const int w = 520, h = 76;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(3, 3, w - 6, h - 8);
    QPainterPath shape = RoundRect(r, 16);
    p.fillPath(shape, Vertical(r, QColor(0xF7, 0xF1, 0xE4), QColor(0xFF, 0xFE, 0xFA)));
    p.strokePath(shape, QPen(QColor(0xB8, 0x8A, 0x34), 2.5));
    // A dark strip of 14 units that fades out downwards makes the field look recessed. It is a
    // plain rectangle, so it is clipped to the rounded shape; otherwise it would show in the
    // corners outside the field.
    QLinearGradient inset(0, r.top(), 0, r.top() + 14);
    inset.setColorAt(0, QColor(0, 0, 0, 50));
    inset.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 14), inset);
    p.restore();
    p.end();
    return img;
}

QImage LockImage() {
    QImage img = Canvas(80, 96);
    QPainter p(&img);
    Smooth(p);
    // The glyph is centred on x = 48 in its own box, and this canvas is only 80 wide. The shift by
    // -8 brings it to the middle at 40, so its body spans x = 12 to 68.
    p.translate(-8, 2);
    QPainterPath g = LockGlyph();
    DropShadow(p, g, QPointF(0, 3), 4, QColor(0, 0, 0, 170));
    p.fillPath(g, Gold(QPointF(20, 14), QPointF(76, 84)));
    // Here the outline comes after the fill, so its full width of 2 stays visible. In Icon the
    // order is the other way round.
    p.strokePath(g, QPen(kDarkInk, 2));
    p.end();
    return img;
}

// The lock opened: the shackle lifted and turned aside, in green.
QImage UnlockImage() {
    QImage img = Canvas(80, 96);
    QPainter p(&img);
    Smooth(p);
    p.translate(-8, 2);
    QPainterPath body = RoundRect(QRectF(20, 42, 56, 42), 8);
    QPainterPath shackle;
    // Compared with LockGlyph the shackle's ellipse has the same size but lies 14 units to the
    // right and 12 higher. Its legs end, caps included, at y = 34 or above, clear of the body that
    // starts at 42, so the union keeps two separate shapes.
    QRectF r(44, 2, 36, 44);
    shackle.arcMoveTo(r, 180);
    shackle.arcTo(r, 180, -180);
    shackle.lineTo(80, 30);
    QPainterPath g = body.united(Stroke(shackle, 8));
    QPainterPath hole;
    hole.addEllipse(QPointF(48, 58), 6, 6);
    hole.addRect(QRectF(45, 60, 6, 12));
    g = g.subtracted(hole);
    DropShadow(p, g, QPointF(0, 3), 4, QColor(0, 0, 0, 170));
    p.fillPath(g, Vertical(QRectF(20, 2, 60, 82), QColor(0x8B, 0xE8, 0x5A), QColor(0x2E, 0x9A, 0x2E)));
    p.strokePath(g, QPen(kDarkInk, 2));
    p.end();
    return img;
}

// A playable variation's empty mark: a green-rimmed rounded square.
QImage EmptyGreenBoxVariation() {
    QImage img = Canvas(80, 80);
    QPainter p(&img);
    Smooth(p);
    QRectF r(8, 8, 64, 64);
    QPainterPath shape = RoundRect(r, 14);
    p.fillPath(shape, QColor(0x10, 0x30, 0x14, 120));
    p.strokePath(shape, QPen(QColor(0x6C, 0xD8, 0x4A), 5));
    p.end();
    return img;
}

QImage VariationBox() {
    const int w = 260, h = 170;
    // Starts from a finished panel and opens a new painter on it, so the cards are drawn over the
    // panel's fill and gold edge.
    QImage img = Panel(w, h, QColor(0x3A, 0x14, 0x5A), QColor(0x1A, 0x06, 0x2A), 245, true, 20);
    QPainter p(&img);
    Smooth(p);
    QRectF art(30, 24, w - 60, 80);
    for (int k = 0; k < 3; ++k) {
        p.save();
        // The origin moves to the foot of the card, at x = 96, 130 or 164, and the card's
        // rectangle lies wholly above it. Turning by -14, 0 and 14 degrees therefore spreads the
        // tops into a fan. Below about y = 102 the panel stays plain.
        p.translate(w / 2.0 + (k - 1) * 34, 96);
        p.rotate((k - 1) * 14);
        QPainterPath card = RoundRect(QRectF(-22, -62, 44, 62), 5);
        p.fillPath(card, QColor(0xFB, 0xF7, 0xEE));
        p.strokePath(card, QPen(QColor(0x60, 0x50, 0x40), 1));
        QTransform t;
        t.translate(0, -31);
        t.scale(22, 22);
        // The suit is centred on the card, half of its 62 units up. The middle card takes suit 2
        // in near black, and the outer ones take suits 1 and 3 in red.
        p.fillPath(t.map(SuitPath(k + 1)), k == 1 ? QColor(0x16, 0x16, 0x1C) : QColor(0xC4, 0x12, 0x2C));
        p.restore();
    }
    Q_UNUSED(art);
    p.end();
    return img;
}

QImage VariationTypeButton(bool joker) {
    const int s = 128;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    QPainterPath disc;
    disc.addEllipse(c, 56, 56);
    DropShadow(p, disc, QPointF(0, 3), 5, QColor(0, 0, 0, 160));
    p.fillPath(disc, Gold(c - QPointF(56, 56), c + QPointF(56, 56)));
    QPainterPath inner;
    inner.addEllipse(c, 49, 49);
    QRadialGradient g(c - QPointF(14, 18), 70);
    g.setColorAt(0, joker ? QColor(0xA0, 0x4C, 0xE0) : QColor(0x2E, 0xA8, 0x4E));
    g.setColorAt(1, joker ? QColor(0x3A, 0x10, 0x5E) : QColor(0x0E, 0x4A, 0x22));
    p.fillPath(inner, g);
    if (joker) {
        p.fillPath(Star(c, 5, 34, 14), Gold(c - QPointF(34, 34), c + QPointF(34, 34)));
        p.fillPath(Star(c + QPointF(28, -26), 4, 10, 2.5), Qt::white);
    } else {
        for (int k = 0; k < 3; ++k) {
            QTransform t;
            // The three suits stand 26 apart, with the middle one 14 units higher than its
            // neighbours, so they form an arch in the disc.
            t.translate(c.x() + (k - 1) * 26, c.y() + (k == 1 ? -8 : 6));
            t.scale(30, 30);
            // From left to right this gives suits 1, 0 and 3, the same order as the fanned cards
            // in ModeButton.
            p.fillPath(t.map(SuitPath(k == 1 ? 0 : k == 0 ? 1 : 3)), QColor(0xFF, 0xF4, 0xD6));
        }
    }
    Gloss(p, inner, 0.3);
    p.end();
    return img;
}

QImage Toggle(bool on) {
    const int w = 128, h = 60;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(4, 6, w - 8, h - 14);
    QPainterPath track = RoundRect(r, r.height() / 2);
    p.fillPath(track, on ? Vertical(r, QColor(0x4C, 0xC2, 0x5A), QColor(0x1E, 0x7A, 0x2E))
                         : Vertical(r, QColor(0x5A, 0x5E, 0x66), QColor(0x2E, 0x30, 0x36)));
    p.strokePath(track, QPen(Gold(r.topLeft(), r.bottomRight()), 2));
    // The knob's centre stays half a track height away from the end, so the knob follows the round
    // end of the track. The track is 120 by 46 and begins at x = 4: off puts the centre at 27, on
    // at 101, and a radius of 20 leaves 3 units of track around the knob.
    QPointF knob(on ? r.right() - r.height() / 2 : r.left() + r.height() / 2, r.center().y());
    QPainterPath k;
    k.addEllipse(knob, r.height() / 2 - 3, r.height() / 2 - 3);
    DropShadow(p, k, QPointF(0, 2), 3, QColor(0, 0, 0, 160));
    QRadialGradient kg(knob - QPointF(5, 6), r.height() / 2);
    kg.setColorAt(0, Qt::white);
    kg.setColorAt(1, QColor(0xD0, 0xD0, 0xD6));
    p.fillPath(k, kg);
    p.end();
    return img;
}

QImage Spinner() {
    const int s = 110;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    // Twelve dots, 30 degrees apart, start at the top and go clockwise, since y grows downwards.
    // They shrink from 7 to 3.7 and fade from alpha 255 to 57. The trail thus lies clockwise of
    // the brightest dot, which leads when the picture is turned counter-clockwise.
    for (int k = 0; k < 12; ++k) {
        qreal a = (k * 30 - 90) * M_PI / 180.0;
        QPainterPath d;
        d.addEllipse(c + QPointF(std::cos(a), std::sin(a)) * 40, 7 - k * 0.3, 7 - k * 0.3);
        p.fillPath(d, QColor(0xFF, 0xD5, 0x6A, 255 - k * 18));
    }
    p.end();
    return img;
}

QImage SelectionBorder(int w, int h, qreal radius) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QPainterPath frame = RoundRect(QRectF(8, 8, w - 16, h - 16), radius);
    // The glow gets the stroked outline and not the whole rectangle, so that it follows the line
    // and does not fill the middle, where the selected item is to be seen. The margin of 8 around
    // the frame gives it room.
    Glow(p, Stroke(frame, 6), 10, QColor(255, 214, 100, 220));
    p.strokePath(frame, QPen(Gold(QPointF(0, 0), QPointF(w, h)), 5));
    p.end();
    return img;
}

// Stretched over the whole stage (1280x720), so it is drawn at that size: a flash-white frame with a soft
// inner edge.
QImage ScreenshotBorder() {
    const int w = 1280, h = 720;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    p.setBrush(Qt::NoBrush);
    // This faint line is 8 wide and centred 16 from the edge, so it covers 12 to 20. The white
    // line below is 12 wide and centred at 6, covering 0 to 12. The two meet without gap or
    // overlap.
    p.setPen(QPen(QColor(255, 255, 255, 70), 8));
    p.drawRect(QRectF(16, 16, w - 32, h - 32));
    p.setPen(QPen(Qt::white, 12));
    p.drawRect(QRectF(6, 6, w - 12, h - 12));
    p.end();
    return img;
}

QImage CheckMark() {
    QImage img = Canvas(64, 64);
    QPainter p(&img);
    Smooth(p);
    QPainterPath d;
    d.addEllipse(QPointF(32, 32), 26, 26);
    DropShadow(p, d, QPointF(0, 2), 3, QColor(0, 0, 0, 150));
    p.fillPath(d, Vertical(QRectF(6, 6, 52, 52), QColor(0x5C, 0xD0, 0x6A), QColor(0x1E, 0x8A, 0x34)));
    QPainterPath tick;
    tick.moveTo(19, 33);
    tick.lineTo(28, 42);
    tick.lineTo(45, 22);
    p.strokePath(tick, QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.end();
    return img;
}

// --- Seat pieces
// -------------------------------------------------------------------------------------------------

QImage SeatFrame(bool turn) {
    // The ring has a radius of 80 in both variants; the turn variant only adds 15 pixels on each
    // side for the glow. Centred at equal scale the rings coincide, but fitted into the same box
    // the turn ring would come out smaller, 160 of 210 pixels against 160 of 180.
    const int s = turn ? 210 : 180;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    const qreal r = 80;
    QPainterPath ring = Ring(c, r, 10);
    // The glow comes from a band reaching from 68 to 84, a little wider than the ring's 70 to 80
    // on both sides. It is drawn first, so the gold ring covers its middle and the light shows at
    // the edges.
    if (turn) Glow(p, Ring(c, r + 4, 16), 14, QColor(0x7C, 0xFF, 0x8A, 230));
    DropShadow(p, ring, QPointF(0, 3), 5, QColor(0, 0, 0, 170));
    p.fillPath(ring, Gold(c - QPointF(r, r), c + QPointF(r, r)));
    p.strokePath(ring, QPen(QColor(0x5A, 0x3A, 0x08), 1.2));
    for (int k = 0; k < 16; ++k) {
        qreal a = k * 22.5 * M_PI / 180.0;
        QPainterPath bead;
        // The beads sit at a radius of 75, the middle of the ring's band from 70 to 80, and 16
        // steps of 22.5 degrees close the circle evenly.
        bead.addEllipse(c + QPointF(std::cos(a), std::sin(a)) * (r - 5), 1.8, 1.8);
        p.fillPath(bead, QColor(0xFF, 0xF6, 0xD0));
    }
    p.end();
    return img;
}

QImage SeatIn(bool invite) {
    const int s = 170;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    QPainterPath disc;
    disc.addEllipse(c, 74, 74);
    p.fillPath(disc, QColor(0, 0, 0, 120));
    QPen dash(QColor(0xF2, 0xD0, 0x7A, 200), 4, Qt::CustomDashLine);
    // Qt counts dash lengths in pen widths. With a pen of 4 this means dashes of 16 and gaps of 12
    // units, before the line caps, so changing the pen width also changes the pattern.
    dash.setDashPattern({4, 3});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 72, 72);
    if (invite) {
        QPainterPath plus = PlusGlyph();
        QTransform t;
        // The plus is centred on 48 in its own box, which scaled by 0.75 becomes 36. It ends up
        // centred sideways and 14 above the middle of the seat, leaving room for the word, which
        // is placed 34 below the middle.
        t.translate(c.x() - 36, c.y() - 50);
        t.scale(0.75, 0.75);
        QPainterPath g = t.map(plus);
        p.fillPath(g, Gold(c - QPointF(30, 40), c + QPointF(30, 20)));
        QFont f = MakeFont(Fonts().sansBold, 24, QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        FancyText(p, "SIT", f, c + QPointF(0, 34), QColor(0xFF, 0xF4, 0xD6), kDarkInk, 4, false);
    } else {
        QTransform t;
        // Scaled by 0.84, the glyph's centre of 48 becomes about 40, so these offsets put the
        // figure in the middle of the disc and about 4 units up. The low alpha keeps an empty seat
        // faint.
        t.translate(c.x() - 40, c.y() - 44);
        t.scale(0.84, 0.84);
        p.fillPath(t.map(GuestGlyph()), QColor(255, 255, 255, 70));
    }
    p.end();
    return img;
}

QImage NameBox() {
    return Bar(210, 60, QColor(0x1E, 0x0A, 0x10, 230), QColor(0x08, 0x02, 0x04, 230), true, 14);
}

// Both variants use the same band from 78 to 90 on the same canvas, so the dark track lies exactly
// under the white ring. At equal scale the band starts 2 units inside the outer radius of
// SeatFrame, which is 80, so no gap opens between them.
QImage TimerRing(bool background) {
    const int s = 190;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    if (background) {
        p.fillPath(Ring(c, 90, 12), QColor(0, 0, 0, 140));
    } else {
        // White ring: the table tints it and fills it radially as the turn runs out.
        p.fillPath(Ring(c, 90, 12), Qt::white);
        p.fillPath(Ring(c, 88, 3), QColor(255, 255, 255, 120));
    }
    p.end();
    return img;
}

QImage TurnHighlight() {
    const int s = 240;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    QRadialGradient g(c, s / 2.0);
    // The stops are fractions of the radius of 120, so the light begins at 72, peaks at about 86
    // and is gone at the rim. Inside the first stop Qt continues its colour, which has alpha 0, so
    // the middle stays clear. The peak lies just outside the 80 units of the seat ring.
    g.setColorAt(0.6, QColor(0xA0, 0xFF, 0x90, 0));
    g.setColorAt(0.72, QColor(0xA0, 0xFF, 0x90, 170));
    g.setColorAt(1.0, QColor(0xA0, 0xFF, 0x90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, s / 2.0, s / 2.0);
    p.end();
    return img;
}

// Draws the shared capsule and lets content add to it. The callback gets the active painter and
// the body's rectangle, not the whole canvas, and runs last, so its drawing lies over the gloss
// and the gold edge. It must leave the painter active.
QImage Pill(int w, int h, const QColor& base, const std::function<void(QPainter&, QRectF)>& content) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(3, 3, w - 6, h - 8);
    QPainterPath shape = RoundRect(r, r.height() / 2);
    DropShadow(p, shape, QPointF(0, 2), 3, QColor(0, 0, 0, 150));
    p.fillPath(shape, Vertical(r, Shade(base, 1.25), Shade(base, 0.75)));
    Gloss(p, shape, 0.3);
    p.strokePath(shape, QPen(Gold(r.topLeft(), r.bottomRight()), 2));
    // An empty callback is allowed and means a bare pill, as AddUi uses for the last actions.
    // Calling an empty std::function would throw.
    if (content) content(p, r);
    p.end();
    return img;
}

// w is half the width of the eye. A quadratic curve reaches only half the height of its control
// point, so the lids rise to 0.45 w. The cut-out circle of 0.5 w is slightly taller and splits the
// white into a left and a right corner around the pupil, whose radius is 0.32 w.
QPainterPath EyeGlyph(QPointF c, qreal w) {
    QPainterPath eye;
    eye.moveTo(c - QPointF(w, 0));
    eye.quadTo(c + QPointF(0, -w * 0.9), c + QPointF(w, 0));
    eye.quadTo(c + QPointF(0, w * 0.9), c - QPointF(w, 0));
    QPainterPath pupil;
    pupil.addEllipse(c, w * 0.32, w * 0.32);
    QPainterPath ring;
    ring.addEllipse(c, w * 0.5, w * 0.5);
    return eye.subtracted(ring).united(pupil);
}

// The badge of a player who has seen his cards, with the word in the language (0 en, 1 hd, 2 guj).
QImage SeenBadge(int lang) {
    static const char* const words[3] = {"SEEN", "देखा", "જોયું"};
    // lang also serves as the index into words without a check, so it must be 0, 1 or 2. The
    // lambda needs to capture only lang, because words is static.
    return Pill(110, 44, QColor(0x1E, 0x6F, 0xD9), [lang](QPainter& p, QRectF r) {
        p.fillPath(EyeGlyph(QPointF(r.left() + 26, r.center().y()), 14), Qt::white);
        // The scripts take different font families, so family and word have to be picked by the
        // same index. The two Indian scripts are also set a little larger, 17 against 15.
        const QString family = lang == 0   ? Fonts().sansBold
                               : lang == 1 ? Fonts().devanagari
                                           : Fonts().gujarati;
        FancyText(p, QString::fromUtf8(words[lang]), MakeFont(family, lang == 0 ? 15 : 17, QFont::Black),
                  QPointF(r.left() + 68, r.center().y()), Qt::white, QColor(0, 0, 0, 120), 2, false);
    });
}

// A twelve-pointed gold star with a dark disc in it. The disc is left plain and no value is
// written here, so one picture serves for different hands.
QImage HandValueBadge() {
    QImage img = Canvas(76, 76);
    QPainter p(&img);
    Smooth(p);
    QPointF c(38, 37);
    QPainterPath star = Star(c, 12, 34, 28);
    DropShadow(p, star, QPointF(0, 2), 4, QColor(0, 0, 0, 160));
    p.fillPath(star, Gold(c - QPointF(34, 34), c + QPointF(34, 34)));
    QPainterPath inner;
    inner.addEllipse(c, 23, 23);
    p.fillPath(inner, Vertical(QRectF(15, 14, 46, 46), QColor(0x2A, 0x0A, 0x3A), QColor(0x10, 0x02, 0x1A)));
    p.end();
    return img;
}

QImage SideShowMarker(bool requested) {
    QImage img = Canvas(76, 76);
    QPainter p(&img);
    Smooth(p);
    QPointF c(38, 37);
    QPainterPath disc;
    disc.addEllipse(c, 32, 32);
    DropShadow(p, disc, QPointF(0, 2), 4, QColor(0, 0, 0, 160));
    p.fillPath(disc, Gold(c - QPointF(32, 32), c + QPointF(32, 32)));
    QPainterPath inner;
    inner.addEllipse(c, 27, 27);
    // The two states share the gold rim, 5 units wide, and differ in the colour and symbol inside:
    // orange with cards when requested, blue with an hourglass otherwise.
    p.fillPath(inner, requested ? QColor(0xE0, 0x7A, 0x10) : QColor(0x1E, 0x6F, 0xD9));
    if (requested) {
        // Two cards with a swap arrow.
        for (int k = 0; k < 2; ++k) {
            p.save();
            // The cards' centres are 14 apart and the cards are 18 wide, so they overlap; the
            // second one, tilted to the right, is drawn over the first.
            p.translate(c + QPointF((k ? 7 : -7), 0));
            p.rotate(k ? 12 : -12);
            QPainterPath card = RoundRect(QRectF(-9, -13, 18, 26), 3);
            p.fillPath(card, Qt::white);
            p.strokePath(card, QPen(kDarkInk, 1.2));
            p.restore();
        }
    } else {
        // Hourglass.
        QPainterPath glass;
        // One closed line that passes through the neck at (38, 37) twice, which forms both bulbs
        // without a second shape.
        glass.moveTo(26, 20);
        glass.lineTo(50, 20);
        glass.lineTo(38, 37);
        glass.lineTo(50, 54);
        glass.lineTo(26, 54);
        glass.lineTo(38, 37);
        glass.closeSubpath();
        p.fillPath(glass, Qt::white);
        p.strokePath(glass, QPen(kDarkInk, 1.4));
        QPainterPath sand;
        sand.moveTo(31, 52);
        sand.lineTo(45, 52);
        sand.lineTo(38, 44);
        sand.closeSubpath();
        p.fillPath(sand, QColor(0xE8, 0xAE, 0x2C));
    }
    p.end();
    return img;
}

QImage CrossSign() {
    QImage img = Canvas(96, 96);
    QPainter p(&img);
    Smooth(p);
    QPainterPath x = CloseGlyph();
    DropShadow(p, x, QPointF(0, 3), 4, QColor(0, 0, 0, 170));
    // As in Icon, the dark line goes under the fill, so only its outer half remains as a rim
    // around the red cross.
    p.strokePath(x, QPen(QColor(0x5A, 0x06, 0x0A), 3));
    p.fillPath(x, Vertical(QRectF(20, 20, 56, 56), QColor(0xFF, 0x5A, 0x50), QColor(0xB0, 0x10, 0x14)));
    p.end();
    return img;
}

QImage ChatBubble() {
    const int w = 260, h = 110;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QPainterPath b = RoundRect(QRectF(6, 6, w - 12, h - 34), 22);
    QPainterPath tail;
    // The bubble's lower edge is at y = 82 in this canvas of 110, while the tail starts at 76 and
    // 78. It therefore begins inside the bubble, and the union leaves no line between them; the
    // tip reaches y = 102.
    tail.moveTo(40, h - 34);
    tail.lineTo(30, h - 8);
    tail.lineTo(70, h - 32);
    tail.closeSubpath();
    b = b.united(tail);
    DropShadow(p, b, QPointF(0, 3), 5, QColor(0, 0, 0, 140));
    p.fillPath(b, Vertical(QRectF(0, 6, w, h), QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xEA, 0xE0)));
    p.strokePath(b, QPen(QColor(0xC0, 0xA0, 0x60), 2));
    p.end();
    return img;
}

// AddUi turns each row into a sprite LastAction_<name>, a coloured pill without any word on it.
// The role lastActionWinnerSprite refers to LastAction_Winner by its text, so renaming that row
// means changing the role as well.
const Named kLastActions[] = {
    {"Packed", QColor(0x6E, 0x74, 0x80)},   {"Blind", QColor(0x1E, 0x6F, 0xD9)},
    {"Chaal", QColor(0x2E, 0xA8, 0x4E)},    {"Raise", QColor(0xF0, 0x7C, 0x1C)},
    {"Thinking", QColor(0x7E, 0x3C, 0xC8)}, {"Show", QColor(0xC8, 0x8A, 0x1C)},
    {"Winner", QColor(0xD3, 0x2F, 0x2F)},
};

// --- Status pictures
// ---------------------------------------------------------------------------------------------

QImage StatusPicture(bool noInternet) {
    const int w = 420, h = 320;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QPointF c(w / 2.0, 150);
    QPainterPath disc;
    disc.addEllipse(c, 128, 128);
    QRadialGradient g(c - QPointF(30, 40), 170);
    g.setColorAt(0, QColor(0x4A, 0x2A, 0x5A));
    g.setColorAt(1, QColor(0x14, 0x08, 0x1E));
    DropShadow(p, disc, QPointF(0, 6), 10, QColor(0, 0, 0, 170));
    p.fillPath(disc, g);
    p.strokePath(disc, QPen(Gold(c - QPointF(128, 128), c + QPointF(128, 128)), 5));
    // Runs in image coordinates from y = 60 to 240, so separate parts such as the wifi arcs or the
    // rack units share one colour run instead of starting it anew.
    QLinearGradient ink(0, 60, 0, 240);
    ink.setColorAt(0, QColor(0xFF, 0xFC, 0xEE));
    ink.setColorAt(1, QColor(0xF2, 0xD6, 0x8E));
    if (noInternet) {
        QPainterPath wifi;
        QPointF base(c.x(), c.y() + 56);
        for (int k = 0; k < 3; ++k) {
            // The arcs have the radii 40, 74 and 108 around the dot at (210, 206), and each covers
            // the quarter from 45 to 135 degrees, which faces upwards.
            qreal r = 40 + k * 34;
            QRectF rr(base.x() - r, base.y() - r, 2 * r, 2 * r);
            QPainterPath arc;
            arc.arcMoveTo(rr, 45);
            arc.arcTo(rr, 45, 90);
            wifi.addPath(Stroke(arc, 16));
        }
        QPainterPath dot;
        dot.addEllipse(base, 13, 13);
        wifi.addPath(dot);
        wifi.setFillRule(Qt::WindingFill);
        p.fillPath(wifi.simplified(), ink);
        QPainterPath slash;
        slash.moveTo(c + QPointF(-80, 80));
        slash.lineTo(c + QPointF(80, -80));
        // The slash is drawn twice, first 24 wide in the colour of the disc's outer shade and then
        // 14 wide in red. The 5 dark units left on both sides set it off from the arcs.
        p.strokePath(slash, QPen(QColor(0x14, 0x08, 0x1E), 24, Qt::SolidLine, Qt::RoundCap));
        p.strokePath(slash, QPen(QColor(0xE5, 0x39, 0x35), 14, Qt::SolidLine, Qt::RoundCap));
    } else {
        // Server rack with a warning sign.
        for (int k = 0; k < 3; ++k) {
            // The units are 38 high and 46 apart, which leaves gaps of 8: their tops are at y =
            // 74, 120 and 166.
            QRectF unit(c.x() - 70, c.y() - 76 + k * 46, 140, 38);
            QPainterPath u = RoundRect(unit, 7);
            p.fillPath(u, ink);
            p.strokePath(u, QPen(kDarkInk, 2));
            for (int d = 0; d < 2; ++d) {
                QPainterPath led;
                led.addEllipse(QPointF(unit.left() + 18 + d * 16, unit.center().y()), 5, 5);
                // Only the first lamp of the middle unit is red; the other five are green.
                p.fillPath(led, d == 0 && k == 1 ? QColor(0xE5, 0x39, 0x35) : QColor(0x4C, 0xC2, 0x5A));
            }
            p.fillPath(RoundRect(QRectF(unit.left() + 64, unit.center().y() - 3, 60, 6), 3),
                       QColor(0x8A, 0x6A, 0x3A));
        }
        QPainterPath tri;
        // The warning sign is centred near the rack's lower right corner at (280, 204) and painted
        // after it, so it covers that corner.
        QPointF t(c.x() + 62, c.y() + 58);
        tri.moveTo(t + QPointF(0, -42));
        tri.lineTo(t + QPointF(44, 34));
        tri.lineTo(t + QPointF(-44, 34));
        tri.closeSubpath();
        DropShadow(p, tri, QPointF(0, 3), 4, QColor(0, 0, 0, 160));
        p.fillPath(tri, QColor(0xFF, 0xC1, 0x07));
        p.strokePath(tri, QPen(kDarkInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(RoundRect(QRectF(t.x() - 4.5, t.y() - 20, 9, 30), 4), kDarkInk);
        QPainterPath dot;
        dot.addEllipse(t + QPointF(0, 20), 5, 5);
        p.fillPath(dot, kDarkInk);
    }
    p.end();
    return img;
}

// --- Lobby mode buttons
// ----------------------------------------------------------------------------------------

QImage ModeButton(int mode) {
    const int w = 360, h = 460;
    // mode indexes this table without a check, so it must be 0, 1 or 2. The same number picks the
    // picture further down, where 2 is handled by the last branch.
    static const QColor tops[3] = {QColor(0x2E, 0xA8, 0x4E), QColor(0x7E, 0x3C, 0xC8),
                                   QColor(0xE0, 0x6A, 0x1A)};
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QRectF r(12, 10, w - 24, h - 28);
    QPainterPath shape = RoundRect(r, 34);
    DropShadow(p, shape, QPointF(0, 10), 12, QColor(0, 0, 0, 190));
    p.fillPath(shape, Gold(r.topLeft(), r.bottomRight()));
    QRectF in = r.adjusted(8, 8, -8, -8);
    QPainterPath inner = RoundRect(in, 28);
    QRadialGradient g(in.center() - QPointF(0, 80), in.height() * 0.8);
    g.setColorAt(0, Shade(tops[mode], 1.3));
    g.setColorAt(0.6, tops[mode]);
    g.setColorAt(1, Shade(tops[mode], 0.35));
    p.fillPath(inner, g);
    // This state lasts until the restore after the vignette, so rays, pictures and vignette stay
    // within the inner field. The plaque is drawn after that restore, without the clip.
    p.save();
    p.setClipPath(inner);
    QPointF c(in.center().x(), in.top() + 170);
    for (int k = 0; k < 24; ++k) {
        p.save();
        p.translate(c);
        p.rotate(k * 15);
        QPainterPath ray;
        ray.moveTo(0, 0);
        // The rays are 400 long, while the furthest corner of the inner field is about 293 away
        // from c, so they always run past the field and the clip trims them. At 15 degrees apart
        // and a bit under 6 degrees wide they do not touch, and two alphas alternate.
        ray.lineTo(-20, -400);
        ray.lineTo(20, -400);
        ray.closeSubpath();
        p.fillPath(ray, QColor(255, 255, 255, k % 2 ? 14 : 26));
        p.restore();
    }
    if (mode == 0) {
        // Three cards fanned: a trail of aces.
        const int suits[3] = {1, 0, 3};
        for (int k = 0; k < 3; ++k) {
            QImage card = DrawCardFace(suits[k], 14);
            p.save();
            // Moves to a pivot 80 below c, turns, then goes 110 up to the card's centre. The cards
            // are thus fanned around a point near their lower edges: the outer two end up about 34
            // to the sides. Turning each card around its own centre would not give a fan.
            p.translate(c + QPointF(0, 80));
            p.rotate((k - 1) * 18);
            p.translate(0, -110);
            QRectF cr(-63, -88, 126, 176);
            DropShadow(p, RoundRect(cr, 10), QPointF(3, 6), 8, QColor(0, 0, 0, 160));
            p.drawImage(cr, card);
            p.restore();
        }
    } else if (mode == 1) {
        // A card back, a face card and a joker star: rules that change.
        QImage back = DrawCardBack(4), face = DrawCardFace(1, 13);
        for (int k = 0; k < 2; ++k) {
            p.save();
            p.translate(c + QPointF(k ? 40 : -40, 10));
            p.rotate(k ? 14 : -14);
            QRectF cr(-63, -88, 126, 176);
            DropShadow(p, RoundRect(cr, 10), QPointF(3, 6), 8, QColor(0, 0, 0, 160));
            // The card back is drawn first, tilted left, and the face then overlaps it from the
            // right, as the centres are 80 apart and the cards 126 wide. The star comes after
            // both.
            p.drawImage(cr, k ? face : back);
            p.restore();
        }
        QPainterPath star = Star(c + QPointF(0, 84), 5, 46, 20);
        DropShadow(p, star, QPointF(0, 4), 6, QColor(0, 0, 0, 170));
        p.fillPath(star, Gold(c + QPointF(-46, 38), c + QPointF(46, 130)));
        p.strokePath(star, QPen(kDarkInk, 2));
    } else {
        // Two friends at a private table with a lock.
        for (int k = 0; k < 2; ++k) {
            QImage face = DrawGuestAvatar(k ? 2 : 9, 140);
            QPointF at = c + QPointF(k ? 56 : -56, -6);
            QPainterPath circle;
            circle.addEllipse(at, 66, 66);
            DropShadow(p, circle, QPointF(0, 5), 8, QColor(0, 0, 0, 170));
            p.save();
            // setClipPath replaces the clip of the inner field here, and the restore brings that
            // one back. The picture is 140 wide and the circle 132, so it fills the circle with 4
            // units to spare all round. The gold ring is stroked after the restore, or its outer
            // half would be cut off.
            p.setClipPath(circle);
            p.drawImage(QRectF(at.x() - 70, at.y() - 70, 140, 140), face);
            p.restore();
            p.strokePath(circle, QPen(Gold(at - QPointF(66, 66), at + QPointF(66, 66)), 6));
        }
        QTransform t;
        // Scaled by 0.66, the lock's centre of 48 becomes about 32, so it stands centred below the
        // two portraits, which it partly covers.
        t.translate(c.x() - 32, c.y() + 52);
        t.scale(0.66, 0.66);
        QPainterPath lock = t.map(LockGlyph());
        DropShadow(p, lock, QPointF(0, 3), 4, QColor(0, 0, 0, 170));
        p.fillPath(lock, Gold(lock.boundingRect().topLeft(), lock.boundingRect().bottomRight()));
        p.strokePath(lock, QPen(kDarkInk, 2));
    }
    Vignette(p, in, 0.35);
    p.restore();
    // Plaque for the mode's name, written by the screen in the user's language.
    QRectF plaque(in.left() + 22, in.bottom() - 96, in.width() - 44, 66);
    QPainterPath pl = RoundRect(plaque, 20);
    DropShadow(p, pl, QPointF(0, 4), 6, QColor(0, 0, 0, 170));
    p.fillPath(pl, Vertical(plaque, QColor(0x5A, 0x0A, 0x20), QColor(0x2A, 0x04, 0x10)));
    p.strokePath(pl, QPen(Gold(plaque.topLeft(), plaque.bottomRight()), 3));
    // Comes last, so the sheen passes over the plaque as well as the picture.
    Gloss(p, inner, 0.18);
    p.end();
    return img;
}

QImage LimitButton(bool limit, int lang) {
    // The first index is the limit flag as 0 or 1, the second the language in the order en, hd,
    // guj. The langs table in AddUi and the choice of font below depend on this order too. The
    // bytes are UTF-8 and have to go through fromUtf8.
    static const char* const texts[2][3] = {{"NO LIMIT", "नो लिमिट", "નો લિમિટ"},
                                            {"LIMIT", "लिमिट", "લિમિટ"}};
    QImage img = Button(limit ? QColor(0x1E, 0x6F, 0xD9) : QColor(0xD3, 0x2F, 0x2F), false, 260, 96);
    QPainter p(&img);
    Smooth(p);
    const QString family = lang == 0 ? Fonts().sansBold : lang == 1 ? Fonts().devanagari : Fonts().gujarati;
    QFont f = MakeFont(family, lang == 0 ? 34 : 36, QFont::Black);
    // Extra spacing is kept to the Latin text. In Devanagari it would tear apart the headline that
    // joins the letters of a word.
    if (lang == 0) f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    QPainterPath text;
    // The text becomes a path at baseline (0, 0), so its real outline can be measured and then
    // centred on (130, 41). The three scripts thus sit at the same spot in spite of their
    // different heights. The button's face is centred at y = 45, so the words stand 4 above that.
    text.addText(0, 0, f, QString::fromUtf8(texts[limit ? 1 : 0][lang]));
    QRectF b = text.boundingRect();
    text.translate(130 - b.center().x(), 41 - b.center().y());
    DropShadow(p, text, QPointF(0, 2), 3, QColor(0, 0, 0, 170));
    // The dark line is 4 wide and the fill covers its inner half, which leaves a soft edge of 2
    // around the letters.
    p.strokePath(text, QPen(QColor(0, 0, 0, 120), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(text, QColor(0xFF, 0xFA, 0xEC));
    p.end();
    return img;
}

}  // namespace

// Registers the pictures above with the catalogue. A Sprite call passes a key, a group and a
// function that paints the image, List passes a row of keys, and Role ties a name to one key. Keys
// are plain strings that the compiler cannot compare, so a renamed sprite must be changed in its
// lists and roles too.
void AddUi(Catalog& c) {
    for (const Named& b : kButtonColours) {
        // The colour is copied into the lambda, so the painting function holds all it needs and
        // refers to nothing in this loop.
        QColor col = b.colour;
        c.Sprite(QString("Button_%1_Normal").arg(b.name), "button", [col] { return Button(col, false); });
        c.Sprite(QString("Button_%1_Pressed").arg(b.name), "button", [col] { return Button(col, true); });
    }
    c.Sprite("RoundButton_Normal", "button", [] { return RoundButton(false); });
    c.Sprite("RoundButton_Pressed", "button", [] { return RoundButton(true); });

    const std::pair<const char*, Glyph> icons[] = {
        {"Sound", SoundGlyph},
        {"SoundOff", SoundOffGlyph},
        {"Vibration", [] { return PhoneGlyph(true); }},
        {"VibrationOff", VibrationOffGlyph},
        {"Chat", ChatGlyph},
        {"Back", BackGlyph},
        {"Settings", GearGlyph},
        {"Info", InfoGlyph},
        {"Close", CloseGlyph},
        {"Gift", GiftGlyph},
        {"Video", VideoGlyph},
        {"Shop", ShopGlyph},
        {"Screenshot", CameraGlyph},
        {"Friends", FriendsGlyph},
        {"Share", ShareGlyph},
        {"Leaderboard", TrophyGlyph},
        {"Power", PowerGlyph},
        {"Plus", PlusGlyph},
        {"Menu", MenuGlyph},
        {"Theme", ThemeGlyph},
        {"Mail", MailGlyph},
        {"Lock", LockGlyph},
        {"Guest", GuestGlyph},
        {"Coins", CoinsGlyph},
    };
    for (const auto& [name, glyph] : icons) {
        // The icons array ends with AddUi, and C++17 does not let a lambda capture a structured
        // binding. Copying the glyph into a plain variable solves both: the lambda then owns its
        // function.
        Glyph g = glyph;
        c.Sprite(QString("Icon_%1").arg(name), "icon", [g] { return Icon(g); });
    }

    c.Sprite("Panel_Dark", "panel",
             [] { return Panel(400, 300, QColor(0x22, 0x0A, 0x14), QColor(0x0A, 0x02, 0x06), 225, true); });
    c.Sprite("Panel_Light", "panel",
             [] { return Panel(400, 300, QColor(0xFF, 0xF8, 0xEA), QColor(0xEE, 0xE0, 0xC4), 255, true); });
    c.Sprite("Panel_Glass", "panel",
             [] { return Panel(400, 300, QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00), 130, false); });
    c.Sprite("PopupFrame", "panel", [] { return PopupFrame(960, 600); });
    c.Sprite("PopupFrameSmall", "panel", [] { return PopupFrame(640, 420); });
    // A drawing function without parameters can be handed over directly. Those that take a state
    // or a size need a lambda to fix the arguments.
    c.Sprite("PopupTitleRibbon", "panel", TitleRibbon);
    c.Sprite("DealerMsgBar", "panel", [] {
        return Bar(720, 64, QColor(0x5A, 0x0A, 0x20, 235), QColor(0x2A, 0x04, 0x10, 235), true, 30);
    });
    c.Sprite("DealerMsgBarBlue", "panel", [] {
        return Bar(720, 64, QColor(0x1E, 0x4E, 0xA8, 235), QColor(0x0A, 0x1E, 0x4A, 235), true, 30);
    });
    c.Sprite("TopBar", "panel", [] { return HeaderBar(1280, 88, true); });
    c.Sprite("BottomBar", "panel", [] { return HeaderBar(1280, 110, false); });
    c.Sprite("GrayBar", "panel",
             [] { return Bar(900, 64, QColor(0x4A, 0x4E, 0x56), QColor(0x3A, 0x3E, 0x46), false, 10); });
    c.Sprite("LightGrayBar", "panel",
             [] { return Bar(900, 64, QColor(0x6A, 0x6E, 0x76), QColor(0x5A, 0x5E, 0x66), false, 10); });
    c.Sprite("ActiveBtn", "button", [] { return Button(QColor(0xE8, 0xAE, 0x2C), false, 180, 66); });
    // The inactive button uses the pressed look, which has less depth and no gloss, and so differs
    // from the active one in shape as well as in colour.
    c.Sprite("DeactiveBtn", "button", [] { return Button(QColor(0x6E, 0x74, 0x80), true, 180, 66); });
    c.Sprite("FilledGreenBox", "panel", [] { return CheckBox(true); });
    c.Sprite("EmptyGreenBox", "panel", [] { return CheckBox(false); });
    c.Sprite("FilledCircle", "panel", [] { return PageDot(true); });
    c.Sprite("BlankCircle", "panel", [] { return PageDot(false); });
    c.Sprite("ProgressBarBg", "panel", [] { return ProgressBar(false); });
    c.Sprite("ProgressBarFill", "panel", [] { return ProgressBar(true); });
    c.Sprite("InputField", "panel", InputField);
    c.Sprite("LockImage", "panel", LockImage);
    c.Sprite("UnlockImage", "panel", UnlockImage);
    c.Sprite("EmptyGreenBoxVariation", "panel", EmptyGreenBoxVariation);
    c.Sprite("VariationBox", "panel", VariationBox);
    c.Sprite("StandardVariationBtn", "button", [] { return VariationTypeButton(false); });
    c.Sprite("JokerVariationBtn", "button", [] { return VariationTypeButton(true); });
    c.Sprite("Toggle_On", "button", [] { return Toggle(true); });
    c.Sprite("Toggle_Off", "button", [] { return Toggle(false); });
    c.Sprite("LoadingSpinner", "panel", Spinner);
    c.Sprite("SelectionBorderTable", "panel", [] { return SelectionBorder(340, 200, 18); });
    c.Sprite("SelectionBorderDeck", "panel", [] { return SelectionBorder(212, 284, 18); });
    c.Sprite("ScreenshotBorder", "panel", ScreenshotBorder);
    c.Sprite("CheckMark", "panel", CheckMark);

    c.Sprite("SeatFrame", "seat", [] { return SeatFrame(false); });
    c.Sprite("SeatFrameTurn", "seat", [] { return SeatFrame(true); });
    c.Sprite("SeatIn", "seat", [] { return SeatIn(true); });
    c.Sprite("SeatEmpty", "seat", [] { return SeatIn(false); });
    c.Sprite("NameBox", "seat", NameBox);
    c.Sprite("TimerRing", "seat", [] { return TimerRing(false); });
    c.Sprite("TimerRingBg", "seat", [] { return TimerRing(true); });
    c.Sprite("TurnHighlight", "seat", TurnHighlight);
    c.Sprite("SeenBadge", "seat", [] { return SeenBadge(0); });
    c.Sprite("SeenBadge_hd", "seat", [] { return SeenBadge(1); });
    c.Sprite("SeenBadge_guj", "seat", [] { return SeenBadge(2); });
    c.Sprite("HandValueBadge", "seat", HandValueBadge);
    c.Sprite("SideShowRequested", "seat", [] { return SideShowMarker(true); });
    c.Sprite("SideShowWaiting", "seat", [] { return SideShowMarker(false); });
    c.Sprite("CrossSign", "seat", CrossSign);
    c.Sprite("ChatBubble", "seat", ChatBubble);
    for (const Named& a : kLastActions) {
        QColor col = a.colour;
        // The null content leaves the pill blank, so the seven actions differ only in colour.
        c.Sprite(QString("LastAction_%1").arg(a.name), "seat", [col] { return Pill(150, 46, col, nullptr); });
    }

    c.Sprite("NoInternet", "status", [] { return StatusPicture(true); });
    c.Sprite("ServerIssue", "status", [] { return StatusPicture(false); });

    c.Sprite("ModeButton_PureTeenPatti", "lobby", [] { return ModeButton(0); });
    c.Sprite("ModeButton_VariationsDhamaal", "lobby", [] { return ModeButton(1); });
    c.Sprite("ModeButton_PrivateYaarDost", "lobby", [] { return ModeButton(2); });
    // The position in this table is the language index that LimitButton receives, so the order
    // must match its texts. A further language would need a new entry here, in LimitButton and in
    // its choice of font.
    static const char* const langs[3] = {"en", "hd", "guj"};
    QStringList limitNames, noLimitNames;
    for (int l = 0; l < 3; ++l) {
        limitNames << QString("LimitBtn_%1").arg(langs[l]);
        noLimitNames << QString("NoLimitBtn_%1").arg(langs[l]);
        // back() is the key appended just above: for l = 1 these are LimitBtn_hd and
        // NoLimitBtn_hd. l is captured by value, since it changes with the next round.
        c.Sprite(limitNames.back(), "lobby", [l] { return LimitButton(true, l); });
        c.Sprite(noLimitNames.back(), "lobby", [l] { return LimitButton(false, l); });
    }
    // The keys were appended in the order en, hd, guj, so a position in either list stands for the
    // same language.
    c.List("limitBtnSpriteData", limitNames);
    c.List("noLimitBtnSpriteData", noLimitNames);

    // The roles point to the English pictures; the ones for the other languages are reached
    // through the two lists above.
    c.Role("limitBtnSprite", "LimitBtn_en");
    c.Role("noLimitBtnSprite", "NoLimitBtn_en");
    c.Role("activeBtnSprite", "ActiveBtn");
    c.Role("deactiveBtnSprite", "DeactiveBtn");
    c.Role("filledGreenBox", "FilledGreenBox");
    c.Role("emptyGreenBox", "EmptyGreenBox");
    c.Role("filledCircle", "FilledCircle");
    c.Role("blankCircle", "BlankCircle");
    c.Role("grayBarSprite", "GrayBar");
    c.Role("lightGrayBarSprite", "LightGrayBar");
    c.Role("playerSeatInSprite", "SeatIn");
    c.Role("lastActionWinnerSprite", "LastAction_Winner");
    c.Role("blueDealerLadyMsgImg", "DealerMsgBarBlue");
    c.Role("standardVariationBtnSprite", "StandardVariationBtn");
    c.Role("jokerVariationBtnSprite", "JokerVariationBtn");
    c.Role("LockImage", "LockImage");
    c.Role("UnlockImage", "UnlockImage");
    c.Role("emptyGreenBoxVariation", "EmptyGreenBoxVariation");
    c.Role("sendReqSuccessImage", "CheckMark");
    // This role names the English badge. The Hindi and Gujarati badges are registered under their
    // own keys, with _hd and _guj at the end.
    c.Role("cardSeenImage", "SeenBadge");
    c.Role("finalCardValueImage", "HandValueBadge");
    c.Role("sideShowRequestedImage", "SideShowRequested");
    c.Role("sideShowWaitingImage", "SideShowWaiting");
    c.Role("userTurnTimeBar", "TimerRing");
    // Reuses the seat ring without the glow, so a change to SeatFrame also changes the ring of the
    // selected guest picture.
    c.Role("goldenRingForSelectedGuestProfilePic", "SeatFrame");
    c.Role("selectedTableBorder", "SelectionBorderTable");
    c.Role("selectedDeckBorder", "SelectionBorderDeck");
    c.Role("screenshotBorder", "ScreenshotBorder");
}

}  // namespace mirvo::assetgen
