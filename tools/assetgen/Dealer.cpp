// The dealer lady: one picture per frame of each animation state the table plays.
//
// Frames are named DealerLady_<State>_<frame>; the states are Default, EyeBlinking, BothEyeBlinking,
// Smiling, Claping, FocusToP<seat> and DealingCardToP<seat> for seats 0..4. Seats are taken as laid out
// around the table seen from the dealer: 0 bottom centre, 1 bottom left, 2 upper left, 3 upper right,
// 4 bottom right.

#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"

#include <cmath>

namespace mirvo::assetgen {

namespace {

// The figure is laid out in this 360 by 400 space, with y growing downward and x = 180 as the
// centre line. Shoulders, face and hand positions are literal numbers, so changing the size here
// moves the torso's lower edge and the fade but does not rescale her.
constexpr int kW = 360, kH = 400;
constexpr int kSeats = 5;

const QColor kSkin(0xF1, 0xC6, 0x9C);
const QColor kHair(0x2B, 0x16, 0x10);
const QColor kShirt(0xFA, 0xF7, 0xF0);
const QColor kVest(0x7A, 0x10, 0x24);
const QColor kInk(0x2A, 0x16, 0x10);

// Arms::Deal is the one value that reads hand, dealRight and cardInHand from the pose; the other
// arm poses use fixed positions.
enum class Arms { Rest, ClapApart, ClapTogether, Deal };
// The mouth also drives other features in Head: Laugh lifts the brows, and anything but Soft
// deepens the cheek colour.
enum class Mouth { Soft, Smile, Laugh };

// One frame's worth of expression and arm position. The defaults are the resting dealer, so a
// state copies a pose and changes just the fields it needs.
struct Pose {
    // Head scales this by 4.5 across and 3.0 down, so the default 0.25 lowers the iris by 0.75.
    QPointF gaze{0, 0.25};             // where the eyes look, unit-ish vector in screen directions
    double turn = 0;                   // head turn, -1 left .. 1 right
    // Below 0.15 an eye is drawn as a closed lid line. Both values are ignored while happyEyes is
    // set.
    double leftEye = 1, rightEye = 1;  // openness 0..1 (left as seen by the viewer)
    Mouth mouth = Mouth::Soft;
    bool happyEyes = false;
    Arms arms = Arms::Rest;
    QPointF hand;           // dealing hand position
    bool dealRight = true;  // dealing with the arm on the viewer's right
    bool cardInHand = false;
};

// Gives the direction used for both gaze and head turn: x goes straight into Pose::turn, so it has
// to stay within -1..1. The seat indexes the table unchecked and must be 0..4.
QPointF SeatDirection(int seat) {
    static const QPointF dirs[kSeats] = {{0, 1}, {-0.85, 0.55}, {-1, -0.05}, {1, -0.05}, {0.85, 0.55}};
    return dirs[seat];
}

// Where the dealing hand ends up for a seat. Each x must lie on the side of the arm that States
// picks: seats 1 and 2 are left of 180 and use the left arm, while seats 0, 3 and 4 are right of
// it and use the right arm.
QPointF SeatHand(int seat) {
    static const QPointF hands[kSeats] = {{196, 388}, {58, 350}, {42, 286}, {318, 286}, {302, 350}};
    return hands[seat];
}

QPen Line(qreal w) {
    return QPen(kInk, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sleeve: an outlined thick stroke from the shoulder through the elbow to the wrist.
void Sleeve(QPainter& p, QPointF shoulder, QPointF elbow, QPointF wrist) {
    QPainterPath arm;
    arm.moveTo(shoulder);
    // The elbow is the control point of the curve, so the sleeve bends towards it without reaching
    // it.
    arm.quadTo(elbow, wrist);
    // The same path is stroked twice, 40 wide in ink and then 36 wide in shirt colour, which
    // leaves a 2 unit outline on each side. Swapping the two would hide the shirt.
    p.strokePath(arm, QPen(kInk, 40, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(arm, QPen(kShirt, 36, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath cuff;
    // A quadratic curve arrives at its end along the line from its control point, so this
    // direction lines the cuff up with the end of the sleeve. If elbow and wrist coincide, d stays
    // zero and the division is skipped.
    QPointF d = wrist - elbow;
    qreal len = std::hypot(d.x(), d.y());
    if (len > 0) d /= len;
    cuff.moveTo(wrist - d * 6);
    cuff.lineTo(wrist - d * 2);
    // The cuff is just 4 units long, so it needs flat caps; round ones would add 17 units at each
    // end.
    p.strokePath(cuff, QPen(kVest, 34, Qt::SolidLine, Qt::FlatCap));
}

// Draws the hand around its own origin with the fingers towards positive y, so angle 0 points down
// the screen, -90 points right and 180 points up. Callers work out their angles from this.
void Hand(QPainter& p, QPointF at, qreal angleDeg) {
    p.save();
    p.translate(at);
    p.rotate(angleDeg);
    QPainterPath hand;
    hand.moveTo(-12, -4);
    hand.cubicTo(-14, 10, -6, 20, 4, 20);
    hand.cubicTo(14, 20, 16, 8, 14, -4);
    hand.cubicTo(10, -12, -8, -12, -12, -4);
    QPainterPath thumb;
    thumb.moveTo(12, 0);
    thumb.cubicTo(22, -2, 24, 6, 16, 10);
    QRadialGradient g(QPointF(-2, 2), 22);
    g.setColorAt(0, Shade(kSkin, 1.06));
    g.setColorAt(1, Shade(kSkin, 0.9));
    p.fillPath(hand, g);
    p.strokePath(hand, Line(1.8));
    p.fillPath(thumb, kSkin);
    p.strokePath(thumb, Line(1.6));
    p.restore();
}

// Draws a 26 by 36 card centred on the given point, so rotating it does not shift it. The shadow
// goes down first, and the edge is stroked last to stay crisp over the fill.
void SmallCard(QPainter& p, QPointF at, qreal angleDeg, bool back) {
    p.save();
    p.translate(at);
    p.rotate(angleDeg);
    QPainterPath card = RoundRect(QRectF(-13, -18, 26, 36), 3);
    DropShadow(p, card, QPointF(1, 2), 3, QColor(0, 0, 0, 120));
    if (back) {
        p.fillPath(card, QColor(0xFB, 0xF7, 0xEE));
        QPainterPath inner = RoundRect(QRectF(-10, -15, 20, 30), 2);
        p.fillPath(inner, QColor(0x86, 0x16, 0x2A));
        p.strokePath(inner, QPen(QColor(0xE4, 0xBE, 0x62), 1));
    } else {
        p.fillPath(card, Qt::white);
    }
    p.strokePath(card, QPen(QColor(0x60, 0x50, 0x40), 0.8));
    p.restore();
}

void Deck(QPainter& p, QPointF at) {
    // Turned by 90 degrees, each card lies 36 wide and 26 high. Each is drawn 1.5 above the one
    // before (0, 1.5, 3, 4.5), so the visible rims suggest a stack.
    for (int i = 0; i < 4; ++i) SmallCard(p, at - QPointF(0, i * 1.5), 90, true);
}

// Hair falling behind the shoulders; it turns with the head.
void BackHair(QPainter& p, const Pose& pose) {
    const qreal dx = pose.turn * 9;
    p.save();
    p.translate(180, 200);
    p.rotate(pose.turn * 4);
    p.translate(-180, -200);
    QPainterPath backHair;
    // The upper points slide with dx while the ends at y = 290 take no shift, so the hair bends as
    // the head turns instead of moving as a block.
    backHair.moveTo(118 + dx * 0.6, 120);
    backHair.cubicTo(96 + dx * 0.4, 200, 104, 250, 120, 290);
    backHair.lineTo(240, 290);
    backHair.cubicTo(256, 250, 264 + dx * 0.4, 200, 242 + dx * 0.6, 120);
    backHair.closeSubpath();
    p.fillPath(backHair, kHair);
    p.strokePath(backHair, QPen(Shade(kHair, 0.7), 1.2));
    p.restore();
}

// Takes no pose, so the torso is the same in each frame. Later pieces overlap earlier ones: shirt,
// waistcoat, buttons, badge, neck, collar, bow tie. The neck's top edge at y = 180 is hidden
// afterwards by the chin, which reaches 198.
void Body(QPainter& p) {
    QPainterPath torso;
    torso.moveTo(60, kH);
    torso.cubicTo(60, 300, 80, 250, 128, 236);
    torso.lineTo(232, 236);
    torso.cubicTo(280, 250, 300, 300, 300, kH);
    torso.closeSubpath();
    QLinearGradient sg(0, 236, 0, kH);
    sg.setColorAt(0, kShirt);
    sg.setColorAt(1, Shade(kShirt, 0.88));
    p.fillPath(torso, sg);
    p.strokePath(torso, Line(2.4));
    // Waistcoat panels either side of the shirt front.
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath vest;
        vest.moveTo(180 + side * 12, 258);
        vest.lineTo(180 + side * 56, 238);
        vest.cubicTo(180 + side * 100, 252, 180 + side * 118, 300, 180 + side * 120, kH);
        vest.lineTo(180 + side * 8, kH);
        vest.closeSubpath();
        QLinearGradient vg(180 + side * 10, 0, 180 + side * 120, 0);
        vg.setColorAt(0, Shade(kVest, 1.2));
        vg.setColorAt(1, Shade(kVest, 0.7));
        p.fillPath(vest, vg);
        p.strokePath(vest, Line(2));
        QPainterPath trim;
        trim.moveTo(180 + side * 12, 260);
        trim.lineTo(180 + side * 10, kH);
        p.strokePath(trim, QPen(Gold(QPointF(0, 258), QPointF(0, kH)), 3));
    }
    for (int i = 0; i < 3; ++i) {
        QPainterPath button;
        button.addEllipse(QPointF(166, 300 + i * 32), 4.5, 4.5);
        p.fillPath(button, Gold(QPointF(160, 296 + i * 32), QPointF(170, 306 + i * 32)));
        p.strokePath(button, Line(0.8));
    }
    // Name badge.
    QPainterPath badge = RoundRect(QRectF(214, 286, 40, 14), 3);
    p.fillPath(badge, Gold(QPointF(214, 286), QPointF(254, 300)));
    p.strokePath(badge, Line(1));
    // Neck and collar.
    QPainterPath neck;
    neck.moveTo(160, 180);
    neck.lineTo(160, 226);
    neck.cubicTo(170, 238, 190, 238, 200, 226);
    neck.lineTo(200, 180);
    neck.closeSubpath();
    p.fillPath(neck, Shade(kSkin, 0.88));
    p.strokePath(neck, Line(1.8));
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath collar;
        collar.moveTo(180, 236);
        collar.lineTo(180 + side * 30, 222);
        collar.lineTo(180 + side * 36, 246);
        collar.closeSubpath();
        p.fillPath(collar, Qt::white);
        p.strokePath(collar, Line(1.6));
    }
    // Bow tie.
    QPainterPath bow;
    bow.moveTo(180, 238);
    bow.lineTo(156, 226);
    bow.lineTo(156, 252);
    bow.closeSubpath();
    // Both triangles share one path, so a single gradient runs across the whole bow. The knot,
    // centred on the same point (180, 238), covers the spot where they meet.
    bow.moveTo(180, 238);
    bow.lineTo(204, 226);
    bow.lineTo(204, 252);
    bow.closeSubpath();
    QLinearGradient bg(156, 226, 204, 252);
    bg.setColorAt(0, QColor(0xE0, 0x20, 0x3A));
    bg.setColorAt(1, QColor(0x8A, 0x0C, 0x1E));
    p.fillPath(bow, bg);
    p.strokePath(bow, Line(1.6));
    QPainterPath knot = RoundRect(QRectF(173, 231, 14, 14), 4);
    p.fillPath(knot, QColor(0xB0, 0x14, 0x2A));
    p.strokePath(knot, Line(1.4));
}

void Head(QPainter& p, const Pose& pose) {
    // Features shift by different multiples of dx to suggest depth. At turn = 1, dx is 9: the bun
    // moves 1.8, the eyes 9 and the tip of the nose 10.8, while the sides of the face at y = 134
    // stay put. The whole head also tilts by 4 degrees around (180, 200), near the chin.
    const qreal dx = pose.turn * 9;
    p.save();
    p.translate(180, 200);
    p.rotate(pose.turn * 4);
    p.translate(-180, -200);
    // Earrings behind the jaw line.
    for (int side = -1; side <= 1; side += 2) {
        QPointF ear(180 + side * 52 + dx * 0.4, 142);
        QPainterPath e;
        e.addEllipse(ear, 8, 12);
        p.fillPath(e, Shade(kSkin, 0.92));
        p.strokePath(e, Line(1.4));
        QPainterPath drop;
        drop.moveTo(ear + QPointF(0, 10));
        drop.cubicTo(ear + QPointF(6, 20), ear + QPointF(5, 28), ear + QPointF(0, 29));
        drop.cubicTo(ear + QPointF(-5, 28), ear + QPointF(-6, 20), ear + QPointF(0, 10));
        p.fillPath(drop, Gold(ear + QPointF(-6, 10), ear + QPointF(6, 29)));
        p.strokePath(drop, Line(0.9));
    }
    // Face.
    QPainterPath face;
    face.moveTo(180 + dx * 0.3, 66);
    face.cubicTo(216 + dx * 0.3, 66, 234, 96, 232, 134);
    face.cubicTo(230, 170, 208 + dx, 196, 180 + dx, 198);
    face.cubicTo(152 + dx, 196, 130, 170, 128, 134);
    face.cubicTo(126, 96, 144 + dx * 0.3, 66, 180 + dx * 0.3, 66);
    QRadialGradient fg(QPointF(170 + dx, 118), 90);
    fg.setColorAt(0, Shade(kSkin, 1.08));
    fg.setColorAt(0.7, kSkin);
    fg.setColorAt(1, Shade(kSkin, 0.84));
    p.fillPath(face, fg);
    p.strokePath(face, Line(2.2));

    // Eyes.
    for (int side = -1; side <= 1; side += 2) {
        const double open = side < 0 ? pose.leftEye : pose.rightEye;
        const QPointF e(180 + side * 23 + dx, 134);
        // Happy eyes win over openness and are drawn as arcs bulging upward. The closed lid in the
        // next branch sags downward instead, which keeps a laugh distinct from a blink.
        if (pose.happyEyes) {
            QPainterPath arc;
            arc.moveTo(e + QPointF(-11, 3));
            arc.quadTo(e + QPointF(0, -9), e + QPointF(11, 3));
            p.strokePath(arc, Line(3.2));
        } else if (open < 0.15) {
            QPainterPath lid;
            lid.moveTo(e + QPointF(-11, 0));
            lid.quadTo(e + QPointF(0, 6), e + QPointF(11, 0));
            p.strokePath(lid, Line(3));
        } else {
            // Openness scales just the height: 8.5 when fully open and about 3.8 at the 0.45 used
            // halfway through a blink.
            const qreal ry = 8.5 * open;
            QPainterPath white;
            white.addEllipse(e, 11.5, ry);
            p.fillPath(white, Qt::white);
            p.save();
            // The iris keeps its radius of 6.5 however far the eye is open, so it is clipped to
            // the white. Looking straight down moves it by 3, reaching 9.5 below the centre where
            // the white ends at 8.5.
            p.setClipPath(white);
            QPointF iris = e + QPointF(pose.gaze.x() * 4.5, pose.gaze.y() * 3.0);
            QPainterPath ir;
            ir.addEllipse(iris, 6.5, 6.5);
            QRadialGradient ig(iris, 6.5);
            ig.setColorAt(0, QColor(0x7A, 0x4A, 0x22));
            ig.setColorAt(1, QColor(0x3A, 0x20, 0x0E));
            p.fillPath(ir, ig);
            QPainterPath pupil;
            pupil.addEllipse(iris, 3, 3);
            p.fillPath(pupil, QColor(0x0C, 0x06, 0x04));
            QPainterPath hl;
            hl.addEllipse(iris + QPointF(-2.2, -2.4), 1.8, 1.8);
            p.fillPath(hl, Qt::white);
            // Drops the clip before the lid and lash are drawn, because both extend outside the
            // white and would be cut off.
            p.restore();
            // Upper lid line with lashes.
            QPainterPath lid;
            lid.moveTo(e + QPointF(-12.5, 1));
            // The curve's midpoint lies at 0.5 - 1.05 * ry, which is about -8.4 for ry = 8.5. The
            // lid therefore follows the top of the white at any openness.
            lid.quadTo(e + QPointF(0, -ry * 2.1), e + QPointF(12.5, 1));
            p.strokePath(lid, Line(3));
            QPainterPath lash;
            lash.moveTo(e + QPointF(side * 12, -1));
            lash.lineTo(e + QPointF(side * 16, -5));
            p.strokePath(lash, Line(2.2));
        }
        QPainterPath brow;
        // Negative is up, so a laugh raises the brows by 3.
        const qreal lift = pose.mouth == Mouth::Laugh ? -3 : 0;
        brow.moveTo(e + QPointF(-12, -15 + lift));
        brow.quadTo(e + QPointF(side * 2, -22 + lift), e + QPointF(13, -15 + lift));
        p.strokePath(brow, QPen(kHair, 3.4, Qt::SolidLine, Qt::RoundCap));
    }
    // Nose and mouth.
    QPainterPath nose;
    nose.moveTo(180 + dx * 1.1, 142);
    nose.quadTo(175 + dx * 1.2, 158, 183 + dx * 1.2, 160);
    p.strokePath(nose, QPen(Shade(kSkin, 0.62), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The shared anchor for the mouth shapes. Each is a closed sliver: one curve along the lower
    // lip, then a shallower one back along the upper lip.
    const QPointF m(180 + dx * 1.1, 176);
    QPainterPath mouth;
    switch (pose.mouth) {
        case Mouth::Soft:
            mouth.moveTo(m + QPointF(-12, -1));
            mouth.quadTo(m + QPointF(0, 6), m + QPointF(12, -1));
            mouth.quadTo(m + QPointF(0, 2), m + QPointF(-12, -1));
            p.fillPath(mouth, QColor(0xC8, 0x3A, 0x4A));
            p.strokePath(mouth, QPen(QColor(0x8A, 0x1E, 0x2A), 1.6));
            break;
        case Mouth::Smile:
            mouth.moveTo(m + QPointF(-16, -3));
            mouth.quadTo(m + QPointF(0, 10), m + QPointF(16, -3));
            mouth.quadTo(m + QPointF(0, 3), m + QPointF(-16, -3));
            p.fillPath(mouth, QColor(0xC8, 0x3A, 0x4A));
            p.strokePath(mouth, QPen(QColor(0x8A, 0x1E, 0x2A), 1.8));
            break;
        case Mouth::Laugh: {
            mouth.moveTo(m + QPointF(-17, -4));
            mouth.quadTo(m + QPointF(0, 18), m + QPointF(17, -4));
            mouth.quadTo(m + QPointF(0, 0), m + QPointF(-17, -4));
            p.fillPath(mouth, QColor(0x7A, 0x16, 0x22));
            QPainterPath teeth;
            teeth.moveTo(m + QPointF(-14, -2.5));
            teeth.quadTo(m + QPointF(0, 1), m + QPointF(14, -2.5));
            teeth.quadTo(m + QPointF(0, 6), m + QPointF(-14, -2.5));
            p.fillPath(teeth, Qt::white);
            // The outline comes after the teeth so that they cannot cover its upper edge.
            p.strokePath(mouth, QPen(QColor(0x8A, 0x1E, 0x2A), 1.8));
            break;
        }
    }
    QPainterPath cheeks;
    cheeks.addEllipse(QPointF(150 + dx, 162), 10, 6);
    cheeks.addEllipse(QPointF(210 + dx, 162), 10, 6);
    p.fillPath(cheeks, QColor(0xF0, 0x72, 0x7A, pose.mouth == Mouth::Soft ? 60 : 100));

    // Hair: a swept fringe and a bun on top.
    QPainterPath bun;
    bun.addEllipse(QPointF(180 + dx * 0.2, 52), 34, 26);
    p.fillPath(bun, kHair);
    p.strokePath(bun, Line(1.6));
    QPainterPath hair;
    hair.moveTo(126, 150);
    hair.cubicTo(112, 90, 140, 58, 182, 60);
    hair.cubicTo(224, 60, 248, 92, 234, 150);
    hair.cubicTo(230, 118, 222, 100, 206, 92);
    // This is the one point of the fringe that depends on the turn: it drops by 4.5 at turn = 1
    // and rises by the same at -1.
    hair.cubicTo(188, 110, 160, 104, 146, 100 + dx * 0.5);
    hair.cubicTo(134, 116, 130, 130, 126, 150);
    p.fillPath(hair, kHair);
    QLinearGradient sheen(140, 60, 200, 110);
    sheen.setColorAt(0, QColor(255, 255, 255, 60));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(hair, sheen);
    p.strokePath(hair, Line(1.8));
    // Hair pin with a small gem.
    QPainterPath pin;
    pin.addEllipse(QPointF(206 + dx * 0.2, 46), 6, 6);
    p.fillPath(pin, Gold(QPointF(200, 40), QPointF(212, 52)));
    QPainterPath gem;
    gem.addEllipse(QPointF(206 + dx * 0.2, 46), 2.6, 2.6);
    p.fillPath(gem, QColor(0xD3, 0x1B, 0x3A));
    p.restore();
}

// Draws the arms on top of the finished body. Within a pose the order is sleeves, then deck or
// card, then hands, so that the fingers overlap what they hold.
void ArmsAndHands(QPainter& p, const Pose& pose) {
    // States repeats these shoulder points when it places the reaching hand, so the two places
    // have to agree.
    const QPointF lShoulder(106, 268), rShoulder(254, 268);
    switch (pose.arms) {
        case Arms::Rest:
            Sleeve(p, lShoulder, QPointF(84, 344), QPointF(150, 368));
            Sleeve(p, rShoulder, QPointF(276, 344), QPointF(210, 368));
            Deck(p, QPointF(180, 368));
            Hand(p, QPointF(158, 374), -70);
            Hand(p, QPointF(202, 374), 70);
            break;
        case Arms::ClapApart:
        case Arms::ClapTogether: {
            // Half the distance between the hands: their centres are at 146 and 214 when apart,
            // and at 172 and 188 when together. The wrists sit 12 further out and 12 lower.
            const qreal gap = pose.arms == Arms::ClapApart ? 34 : 8;
            Sleeve(p, lShoulder, QPointF(96, 340), QPointF(180 - gap - 12, 296));
            Sleeve(p, rShoulder, QPointF(264, 340), QPointF(180 + gap + 12, 296));
            // At 180 the fingers would point straight up, so 150 splays each hand 30 degrees
            // outward and 170 leaves just 10 when they meet.
            Hand(p, QPointF(180 - gap, 284), pose.arms == Arms::ClapApart ? 150 : 170);
            Hand(p, QPointF(180 + gap, 284), pose.arms == Arms::ClapApart ? -150 : -170);
            if (pose.arms == Arms::ClapTogether)
                for (int side = -1; side <= 1; side += 2)
                    for (int k = 0; k < 3; ++k) {
                        QPainterPath spark;
                        const qreal y = 266 + k * 14;
                        spark.moveTo(180 + side * 36, y);
                        // The three strokes on each side fan out: their outer ends are offset by
                        // -7, 0 and 7.
                        spark.lineTo(180 + side * 52, y + (k - 1) * 7);
                        p.strokePath(spark, QPen(QColor(0xFF, 0xD5, 0x4F), 3, Qt::SolidLine, Qt::RoundCap));
                    }
            break;
        }
        case Arms::Deal: {
            const QPointF shoulder = pose.dealRight ? rShoulder : lShoulder;
            const QPointF other = pose.dealRight ? lShoulder : rShoulder;
            // The resting arm keeps the deck.
            const int os = pose.dealRight ? -1 : 1;
            // os is the side of the resting arm. Dealing with the right arm gives -1, which puts
            // this elbow at x = 84, the wrist at 150 and the deck at 174.
            Sleeve(p, other, QPointF(180 + os * 96, 344), QPointF(180 + os * 30, 368));
            Deck(p, QPointF(180 + os * 6, 368));
            Hand(p, QPointF(180 + os * 22, 374), os * -70);
            // The elbow is the midpoint between shoulder and hand, lowered by 30. For seat 3 at
            // full reach, shoulder (254, 268) and hand (318, 286) give (286, 307).
            QPointF elbow = (shoulder + pose.hand) / 2 + QPointF(0, 30);
            QPointF d = pose.hand - elbow;
            qreal len = std::hypot(d.x(), d.y());
            // Ends the sleeve 12 short of the hand along the forearm, at about (308, 293) for seat
            // 3. Keeping the divisor at 1 or more avoids dividing by zero if hand and elbow
            // coincide.
            QPointF wrist = pose.hand - d / std::max<qreal>(len, 1) * 12;
            Sleeve(p, shoulder, elbow, wrist);
            // atan2 measures from the positive x axis while an unrotated hand points along
            // positive y, hence the -90. A forearm pointing straight down gives 90 - 90 = 0.
            qreal ang = std::atan2(d.y(), d.x()) * 180 / M_PI - 90;
            // The card sits 14 beyond the hand on the same line and is drawn first, so the hand
            // overlaps its near end.
            if (pose.cardInHand) SmallCard(p, pose.hand + d / std::max<qreal>(len, 1) * 14, ang, true);
            Hand(p, pose.hand, ang);
            break;
        }
    }
}

// Paints one frame from back to front. The steps depend on their order: back hair before body,
// head over the neck, and the fade before the arms.
QImage Draw(const Pose& pose) {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    BackHair(p, pose);
    Body(p);
    Head(p, pose);
    // The torso fades out at the bottom so she sits behind the table edge; arms stay solid on top.
    QLinearGradient fade(0, 330, 0, kH);
    fade.setColorAt(0, QColor(0, 0, 0, 255));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    // This mode multiplies what is already painted by the gradient's alpha, so the gradient's
    // black never shows. Pixels above y = 330 lie outside the filled rectangle and keep their
    // opacity; at y = 365 half remains.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRectF(0, 330, kW, kH - 330), fade);
    // Normal painting has to be restored here, or the arms would act as a mask instead of being
    // drawn.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ArmsAndHands(p, pose);
    p.end();
    return img;
}

// One animation: its frames in playing order, plus the rate and loop flag that AddDealer hands on
// to the catalog. The name becomes part of each sprite name as well as the animation name.
struct State {
    QString name;
    std::vector<Pose> frames;
    double fps;
    bool loop;
};

// Builds the 15 states, five general ones and two for each seat. Poses are derived by copying, so
// a change to base reaches the others except where they override it.
std::vector<State> States() {
    std::vector<State> out;
    Pose base;
    out.push_back({"Default", {base}, 1, true});

    auto eyes = [&](double l, double r) {
        Pose p = base;
        p.leftEye = l;
        p.rightEye = r;
        return p;
    };
    out.push_back(
        {"EyeBlinking", {eyes(1, 1), eyes(1, 0.45), eyes(1, 0), eyes(1, 0.45), eyes(1, 1)}, 12, false});
    out.push_back({"BothEyeBlinking",
                   {eyes(1, 1), eyes(0.45, 0.45), eyes(0, 0), eyes(0.45, 0.45), eyes(1, 1)},
                   12,
                   false});

    Pose smile = base;
    smile.mouth = Mouth::Smile;
    Pose beam = smile;
    beam.mouth = Mouth::Laugh;
    beam.happyEyes = true;
    out.push_back({"Smiling", {base, smile, beam, smile}, 6, false});

    Pose clapA = beam;
    clapA.arms = Arms::ClapApart;
    Pose clapB = beam;
    clapB.arms = Arms::ClapTogether;
    out.push_back({"Claping", {clapA, clapB, clapA, clapB}, 6, true});

    // Each seat gets a focus state and a dealing state. The dealing poses start from the fully
    // turned one, so her head already faces the seat in the first dealing frame.
    for (int seat = 0; seat < kSeats; ++seat) {
        const QPointF dir = SeatDirection(seat);
        Pose half = base, full = base;
        // The halfway frame uses half the direction plus a slight downward look. Seat 1 gives gaze
        // (-0.425, 0.375) and turn -0.425, then (-0.85, 0.55) and -0.85. Seat 0 has x = 0, so the
        // eyes move and the head does not turn.
        half.gaze = dir * 0.5 + QPointF(0, 0.1);
        half.turn = dir.x() * 0.5;
        full.gaze = dir;
        full.turn = dir.x();
        full.mouth = Mouth::Smile;
        out.push_back({QString("FocusToP%1").arg(seat), {half, full}, 8, false});

        Pose reach = full, thrown = full, done = full;
        // full carries a smile from the focus state, which is reset here for dealing.
        reach.mouth = thrown.mouth = done.mouth = Mouth::Soft;
        reach.arms = thrown.arms = done.arms = Arms::Deal;
        // Seat 0 is straight ahead with x = 0, so the sign cannot choose an arm and the right one
        // is named explicitly.
        const bool right = seat == 0 || dir.x() > 0;
        reach.dealRight = thrown.dealRight = done.dealRight = right;
        const QPointF shoulder = right ? QPointF(254, 268) : QPointF(106, 268);
        // The hand starts 45 percent of the way from shoulder to target and 40 lower. For seat 3
        // that is (254 + 28.8, 268 + 8.1 + 40), or about (283, 316).
        reach.hand = shoulder + (SeatHand(seat) - shoulder) * 0.45 + QPointF(0, 40);
        reach.cardInHand = true;
        thrown.hand = SeatHand(seat);
        thrown.cardInHand = true;
        done.hand = SeatHand(seat);
        // The hand stays where it was in the previous frame and just the card disappears, which
        // reads as letting go of it.
        done.cardInHand = false;
        out.push_back({QString("DealingCardToP%1").arg(seat), {reach, thrown, done}, 10, false});
    }
    return out;
}

}  // namespace

// Registers each frame as a sprite and then each state as an animation over those sprite names, 44
// pictures in total. Names are collected in frame order, starting at 0, as in
// DealerLady_FocusToP3_0.
void AddDealer(Catalog& c) {
    for (const State& s : States()) {
        QStringList names;
        for (size_t f = 0; f < s.frames.size(); ++f) {
            QString name = QString("DealerLady_%1_%2").arg(s.name).arg(f);
            names << name;
            Pose pose = s.frames[f];
            // The lambda holds its own copy of the pose, so drawing does not depend on the loop
            // variable or on the temporary list from States still existing.
            c.Sprite(name, "dealer", [pose] { return Draw(pose); });
        }
        c.Anim(s.name, names, s.fps, s.loop);
    }
}

}  // namespace mirvo::assetgen
