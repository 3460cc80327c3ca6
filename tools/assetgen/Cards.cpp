// Card faces, card backs, joker and burst badges, glow frames.

#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"

#include <cmath>

namespace mirvo::assetgen {

namespace {

// Much of the layout below is written as plain numbers that are centred only for this size. The
// court frame, for instance, has 40 + 100 + 40 = 180 across and 26 + 200 + 26 = 252 down. Changing
// these constants means reworking those numbers.
constexpr int kW = 180, kH = 252;
// The index is the suit number used throughout: IsRed, SuitPath and the palettes rely on the same
// order. The texts become part of the sprite names, so editing one renames its cards.
const char* const kSuitNames[4] = {"Spade", "Heart", "Club", "Diamond"};

bool IsRed(int suit) {
    return suit == 1 || suit == 3;
}

// An ace can arrive as 1 or as 14, and both give the same label. CardFace treats the two alike as
// well.
QString RankLabel(int rank) {
    switch (rank) {
        case 1:
        case 14:
            return "A";
        case 11:
            return "J";
        case 12:
            return "Q";
        case 13:
            return "K";
        default:
            return QString::number(rank);
    }
}

// The gradient spans r, so a caller that passes a pip's own bounds gets the full light-to-dark
// sweep on that pip, whatever its size or place.
QBrush SuitBrush(int suit, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    if (IsRed(suit)) {
        g.setColorAt(0, QColor(0xE0, 0x1E, 0x37));
        g.setColorAt(1, QColor(0x9E, 0x0B, 0x1F));
    } else {
        g.setColorAt(0, QColor(0x3A, 0x3A, 0x42));
        g.setColorAt(1, QColor(0x08, 0x08, 0x0C));
    }
    return g;
}

// A flat colour for places where a gradient is not used: the corner labels and the thin rings
// round the aces.
QColor SuitInk(int suit) {
    return IsRed(suit) ? QColor(0xC4, 0x12, 0x2C) : QColor(0x16, 0x16, 0x1C);
}

void DrawPip(QPainter& p, int suit, QPointF c, qreal size, bool flipped) {
    QPainterPath path = SuitPath(suit);
    QTransform t;
    // Qt applies these to the path in reverse: scale, then the half turn, then the move to c. The
    // turn therefore happens about the pip's own origin.
    t.translate(c.x(), c.y());
    if (flipped) t.rotate(180);
    t.scale(size, size);
    QPainterPath placed = t.map(path);
    // The bounds are taken after placing the pip, so a flipped one is still lit from its top left
    // on the card.
    p.fillPath(placed, SuitBrush(suit, placed.boundingRect()));
}

QPainterPath CardShape() {
    // The inset of 1.5 leaves room for the outline, whose widest pen of 1.6 puts 0.8 outside the
    // path. Without it the edge of the canvas would cut the line.
    return RoundRect(QRectF(1.5, 1.5, kW - 3, kH - 3), 13);
}

void DrawBlank(QPainter& p) {
    QPainterPath shape = CardShape();
    QLinearGradient g(0, 0, kW, kH);
    g.setColorAt(0, QColor(0xFF, 0xFE, 0xF8));
    g.setColorAt(1, QColor(0xF1, 0xEA, 0xDA));
    p.fillPath(shape, g);
    p.setPen(QPen(QColor(0x9C, 0x92, 0x7E), 1.6));
    // drawPath also fills with the current brush. This relies on the painter still having its
    // default empty brush, which holds because CardFace calls DrawBlank first.
    p.drawPath(shape);
}

void DrawIndex(QPainter& p, int suit, int rank) {
    QString label = RankLabel(rank);
    // "10" is the one label with two characters. It is narrowed to 78 percent to fit the same
    // corner column as the rest.
    QFont f = MakeFont(Fonts().serifBold, 34, QFont::Bold, label.size() > 1 ? 78 : 100);
    for (int corner = 0; corner < 2; ++corner) {
        p.save();
        if (corner == 1) {
            // Moving the origin to the far corner and turning by 180 degrees sends (x, y) to (180
            // - x, 252 - y). The label at (22, 27) is thus repeated upside down at (158, 225),
            // with its pip, from the same coordinates.
            p.translate(kW, kH);
            p.rotate(180);
        }
        QPainterPath text = TextPath(label, f, QPointF(22, 27));
        p.fillPath(text, SuitInk(suit));
        DrawPip(p, suit, QPointF(22, 57), 21, false);
        p.restore();
    }
}

// Standard pip positions for 2..10 in a unit box (x across three columns, y down).
std::vector<QPointF> PipLayout(int n) {
    // Nine and ten have four pips in each outer column, so their rows lie a third apart, where the
    // smaller cards use halves.
    const double t3 = 1.0 / 3.0;
    switch (n) {
        case 2:
            return {{0.5, 0}, {0.5, 1}};
        case 3:
            return {{0.5, 0}, {0.5, 0.5}, {0.5, 1}};
        case 4:
            return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        case 5:
            return {{0, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {1, 1}};
        case 6:
            return {{0, 0}, {1, 0}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}};
        case 7:
            return {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0, 1}, {1, 1}};
        case 8:
            return {{0, 0}, {1, 0}, {0.5, 0.25}, {0, 0.5}, {1, 0.5}, {0.5, 0.75}, {0, 1}, {1, 1}};
        case 9:
            return {{0, 0}, {1, 0}, {0, t3}, {1, t3}, {0.5, 0.5}, {0, 2 * t3}, {1, 2 * t3}, {0, 1}, {1, 1}};
        case 10:
            // The two centre pips sit at 1/6 and 5/6, halfway between the first two and the last
            // two rows of the outer columns.
            return {{0, 0},      {1, 0},      {0.5, 1.0 / 6}, {0, t3}, {1, t3},
                    {0, 2 * t3}, {1, 2 * t3}, {0.5, 5.0 / 6}, {0, 1},  {1, 1}};
        default:
            // A count outside 2 to 10 gives no positions, so DrawNumber then draws no pips and the
            // card shows just its corner indexes.
            return {};
    }
}

void DrawNumber(QPainter& p, int suit, int n) {
    // Bounds the pip centres, not the pips themselves, which reach half their size beyond it. A
    // unit position of (0.5, 0.25) becomes (56 + 34, 42 + 42) = (90, 84).
    const QRectF area(56, 42, 68, 168);
    // With nine or more pips the rows are 56 apart instead of 84, and ten adds centre pips between
    // them, so the pips shrink a little.
    const qreal size = n >= 9 ? 31 : 34;
    for (QPointF u : PipLayout(n)) {
        QPointF c(area.left() + u.x() * area.width(), area.top() + u.y() * area.height());
        // Pips in the lower half are turned over so that the card looks the same from both ends.
        // Those exactly in the middle row stay upright.
        DrawPip(p, suit, c, size, u.y() > 0.5);
    }
}

void DrawAce(QPainter& p, int suit) {
    const QPointF c(kW / 2.0, kH / 2.0);
    if (suit == 0) {
        // The ace of spades carries an ornament: a gold wreath ring and flourishes.
        QPainterPath ring;
        ring.addEllipse(c, 56, 56);
        ring.addEllipse(c, 50, 50);
        // Under the odd-even rule the inner circle cuts a hole in the outer one, which leaves a
        // band 6 wide.
        ring.setFillRule(Qt::OddEvenFill);
        p.fillPath(ring, Gold(c - QPointF(56, 56), c + QPointF(56, 56)));
        for (int i = 0; i < 24; ++i) {
            qreal a = i * 15.0 * M_PI / 180.0;
            // Radius 53 is the middle of the band between 50 and 56, so the 24 beads, 15 degrees
            // apart, sit centred on it.
            QPointF pt = c + QPointF(std::cos(a), std::sin(a)) * 53;
            QPainterPath leaf;
            leaf.addEllipse(pt, 3.2, 3.2);
            p.fillPath(leaf, QColor(0x7A, 0x55, 0x14));
        }
        DrawPip(p, suit, c, 84, false);
        // The gradient corners are the square round the star: its centre is 8 above c and its
        // outer radius 9, which gives -17 and +1 vertically.
        p.fillPath(Star(c + QPointF(0, -8), 5, 9, 4), Gold(c - QPointF(9, 17), c + QPointF(9, 1)));
    } else {
        QPainterPath ring;
        ring.addEllipse(c, 52, 52);
        p.setPen(QPen(WithAlpha(SuitInk(suit), 60), 1.4));
        // Needed because drawPath and drawEllipse would otherwise fill the rings with whatever
        // brush is current.
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
        p.setPen(QPen(WithAlpha(SuitInk(suit), 35), 1.0, Qt::DotLine));
        p.drawEllipse(c, 46, 46);
        DrawPip(p, suit, c, 72, false);
    }
}

struct CourtPalette {
    // Primary is the robe and also tints the lattice and border in DrawCourt. Secondary colours
    // sleeves and headwear details, so the two should contrast within a suit.
    QColor primary, secondary, skin, hair;
};

// The suit decides the clothes and the rank only the hair: grey for 13, gold for 12, brown for
// anything else. DrawCourt and DrawCourtHalf each ask for it, so frame and figure agree.
CourtPalette PaletteFor(int suit, int rank) {
    CourtPalette pal;
    switch (suit) {
        case 0:
            pal.primary = QColor(0x1E, 0x3C, 0x8E);
            pal.secondary = QColor(0xC3, 0x14, 0x2E);
            break;
        case 1:
            pal.primary = QColor(0xB8, 0x14, 0x2C);
            pal.secondary = QColor(0x1E, 0x3C, 0x8E);
            break;
        case 2:
            pal.primary = QColor(0x1F, 0x6A, 0x42);
            pal.secondary = QColor(0xB8, 0x14, 0x2C);
            break;
        default:
            pal.primary = QColor(0x6A, 0x27, 0x88);
            pal.secondary = QColor(0x1E, 0x3C, 0x8E);
            break;
    }
    pal.skin = QColor(0xF4, 0xCF, 0xA6);
    pal.hair = rank == 13   ? QColor(0xA8, 0xA3, 0x9A)
               : rank == 12 ? QColor(0xD9, 0xA4, 0x2E)
                            : QColor(0x6B, 0x3E, 0x1C);
    return pal;
}

// One half of a court figure, drawn in a 100 x 98 box (the upper half of the frame).
void DrawCourtHalf(QPainter& p, int suit, int rank) {
    const CourtPalette pal = PaletteFor(suit, rank);
    const QColor ink(0x1A, 0x16, 0x14);
    const QPen line(ink, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Fills a shape and then inks its edge. Small details such as eyes, dots and cheeks bypass it
    // and use fillPath directly, because an ink line would swamp them.
    auto fill = [&](const QPainterPath& path, const QBrush& b) {
        p.fillPath(path, b);
        p.strokePath(path, line);
    };
    const QLinearGradient gold = Gold(QPointF(0, 0), QPointF(100, 98));

    // Attribute behind the figure: sword (king), staff with a flower (queen), halberd (jack).
    if (rank == 13) {
        // The blade comes before the robe, so the clothing covers its lower part. Its centre is x
        // = 17, where the hand is placed at the end of this method.
        QPainterPath blade;
        blade.moveTo(14, 98);
        blade.lineTo(14, 16);
        blade.lineTo(17, 8);
        blade.lineTo(20, 16);
        blade.lineTo(20, 98);
        blade.closeSubpath();
        fill(blade, Silver(QPointF(14, 0), QPointF(20, 0)));
        QPainterPath guard = RoundRect(QRectF(8, 70, 18, 5), 2);
        fill(guard, gold);
    } else if (rank == 11) {
        // Centred on x = 85 to meet the jack's hand, which is drawn there near the end.
        QPainterPath staff = RoundRect(QRectF(83, 14, 4, 84), 2);
        fill(staff, QColor(0x8A, 0x5A, 0x2B));
        QPainterPath head;
        head.moveTo(85, 2);
        head.cubicTo(92, 10, 96, 16, 94, 26);
        head.lineTo(85, 20);
        head.lineTo(76, 26);
        head.cubicTo(74, 16, 78, 10, 85, 2);
        fill(head, Silver(QPointF(76, 0), QPointF(94, 0)));
    }

    // Robe and shoulders.
    QPainterPath robe;
    robe.moveTo(2, 98);
    robe.cubicTo(2, 76, 8, 64, 24, 60);
    robe.cubicTo(32, 57, 38, 56, 42, 54);
    robe.lineTo(58, 54);
    robe.cubicTo(62, 56, 68, 57, 76, 60);
    robe.cubicTo(92, 64, 98, 76, 98, 98);
    robe.closeSubpath();
    QLinearGradient robeG(0, 54, 100, 98);
    robeG.setColorAt(0, Shade(pal.primary, 1.15));
    robeG.setColorAt(1, Shade(pal.primary, 0.8));
    fill(robe, robeG);
    // Patterned panels on the chest: chevrons in the accent colour and gold.
    p.save();
    // Keeps the chevrons and dots on the cloth. With no operation given, setClipPath replaces the
    // half-frame clip set by DrawCourt. The robe ends at y 98, inside that half, and the restore
    // below brings the old clip back for the parts that follow.
    p.setClipPath(robe);
    for (int i = 0; i < 5; ++i) {
        QPainterPath chev;
        qreal y = 66 + i * 8;
        chev.moveTo(28, y);
        chev.lineTo(50, y + 6);
        chev.lineTo(72, y);
        p.strokePath(chev, QPen(i % 2 ? pal.secondary : QColor(0xE2, 0xB6, 0x48), 2.4));
    }
    for (int i = 0; i < 6; ++i) {
        QPainterPath dot;
        dot.addEllipse(QPointF(10 + i * 16, 92), 2.2, 2.2);
        p.fillPath(dot, QColor(0xF6, 0xE0, 0x8A));
    }
    p.restore();
    // Sleeves in the accent colour with gold cuffs, and a gold hem along the shoulders.
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath sleeve;
        // Both sleeves come from one formula mirrored about x = 50: side -1 gives 2 and 20, side 1
        // gives 98 and 80. Any new offset has to be multiplied by side as well.
        const qreal x0 = 50 + side * 48, x1 = 50 + side * 30;
        sleeve.moveTo(x0, 98);
        sleeve.cubicTo(x0, 80, 50 + side * 44, 66, 50 + side * 34, 62);
        sleeve.cubicTo(50 + side * 28, 72, x1, 86, x1 + side * 2, 98);
        sleeve.closeSubpath();
        fill(sleeve, Shade(pal.secondary, 1.05));
        QPainterPath cuff;
        cuff.moveTo(x0 + side * -1, 92);
        cuff.lineTo(x1 + side * 2.5, 92);
        p.strokePath(cuff, QPen(QColor(0xE2, 0xB6, 0x48), 3));
    }
    QPainterPath hem;
    // Follows the shoulder line and shares the straight piece from (42, 54) to (58, 54) with the
    // robe. It comes after the sleeves so that it lies over their upper ends.
    hem.moveTo(16, 64);
    hem.cubicTo(26, 58, 36, 56, 42, 54);
    hem.lineTo(58, 54);
    hem.cubicTo(64, 56, 74, 58, 84, 64);
    p.strokePath(hem, QPen(Gold(QPointF(16, 54), QPointF(84, 64)), 2.4));
    // Collar: ermine for the king, a lace ruff for the queen, a plain band for the jack.
    QPainterPath collar;
    collar.moveTo(30, 57);
    collar.cubicTo(40, 66, 60, 66, 70, 57);
    collar.cubicTo(62, 54, 38, 54, 30, 57);
    if (rank == 13) {
        fill(collar, QColor(0xFA, 0xF6, 0xEC));
        for (int i = 0; i < 5; ++i) {
            QPainterPath spot;
            spot.addEllipse(QPointF(36 + i * 7, 59 + (i % 2)), 1.1, 1.6);
            p.fillPath(spot, ink);
        }
    } else if (rank == 12) {
        fill(collar, QColor(0xFF, 0xFF, 0xFF));
        for (int i = 0; i < 7; ++i) {
            QPainterPath scallop;
            // The scallops at the ends sit about 2 higher than the middle one, following the sag
            // of the collar's lower edge.
            scallop.addEllipse(QPointF(33 + i * 5.6, 61 - std::abs(3 - i) * 0.7), 2.6, 2.0);
            p.strokePath(scallop, QPen(ink, 0.6));
        }
    } else {
        fill(collar, pal.secondary);
    }

    // The head and what it wears are drawn a little larger than the body, as on printed courts.
    p.save();
    // The three calls together enlarge the head by 15 percent about (50, 60) and put that point at
    // (50, 63). A crown tip at y 5 lands at 63 - 1.15 * 55 = -0.25, slightly above the box, which
    // is why DrawCourt's shift of 2 down matters.
    p.translate(50, 63);
    p.scale(1.15, 1.15);
    p.translate(-50, -60);
    // Hair behind the head.
    if (rank == 12) {
        // Drawn ahead of the face, which then covers the middle and leaves the hair showing at the
        // sides.
        QPainterPath hair;
        hair.moveTo(34, 30);
        hair.cubicTo(26, 44, 30, 56, 24, 64);
        hair.cubicTo(34, 62, 38, 58, 40, 52);
        hair.lineTo(60, 52);
        hair.cubicTo(62, 58, 66, 62, 76, 64);
        hair.cubicTo(70, 56, 74, 44, 66, 30);
        hair.closeSubpath();
        fill(hair, pal.hair);
    }

    // Head.
    QPainterPath face;
    face.addEllipse(QPointF(50, 38), 12.5, 15);
    QRadialGradient skinG(QPointF(47, 34), 18);
    skinG.setColorAt(0, Shade(pal.skin, 1.06));
    skinG.setColorAt(1, Shade(pal.skin, 0.9));
    fill(face, skinG);
    // Neck.
    QPainterPath neck = RoundRect(QRectF(45, 50, 10, 6), 2);
    // Has no ink outline and overlaps the bottom of the face, so it paints over the chin line
    // there and joins head to body.
    p.fillPath(neck, Shade(pal.skin, 0.92));

    // Features.
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath eye;
        eye.addEllipse(QPointF(50 + side * 4.6, 36), 1.6, 1.1);
        p.fillPath(eye, ink);
        QPainterPath brow;
        // The offsets run outwards from x = 50, so the brows mirror each other. The queen's take a
        // dark shade of her hair, the others use ink.
        brow.moveTo(50 + side * 2.4, 32.6);
        brow.quadTo(50 + side * 5, 31.2, 50 + side * 7.4, 33);
        p.strokePath(brow, QPen(rank == 12 ? Shade(pal.hair, 0.6) : ink, 0.9));
    }
    QPainterPath nose;
    nose.moveTo(50, 37);
    nose.quadTo(48.6, 41.4, 50.8, 42.2);
    p.strokePath(nose, QPen(Shade(pal.skin, 0.6), 0.9));
    QPainterPath mouth;
    mouth.moveTo(47, 45.4);
    mouth.quadTo(50, 47.2, 53, 45.4);
    p.strokePath(mouth, QPen(QColor(0xB0, 0x2A, 0x30), 1.2));
    if (rank == 13) {
        // Moustache and forked beard.
        QPainterPath beard;
        // The inner edge comes down to y 48.5, below the lowest point of the mouth at about 46.3.
        // The mouth was drawn earlier and would be hidden if this edge were raised.
        beard.moveTo(38, 40);
        beard.cubicTo(38, 52, 44, 60, 50, 62);
        beard.cubicTo(56, 60, 62, 52, 62, 40);
        beard.cubicTo(58, 48, 54, 48.5, 50, 48.5);
        beard.cubicTo(46, 48.5, 42, 48, 38, 40);
        fill(beard, pal.hair);
        QPainterPath moustache;
        moustache.moveTo(43, 44.5);
        moustache.cubicTo(46, 42, 49, 42.6, 50, 43.6);
        moustache.cubicTo(51, 42.6, 54, 42, 57, 44.5);
        moustache.cubicTo(54, 45.4, 52, 45.2, 50, 44.6);
        moustache.cubicTo(48, 45.2, 46, 45.4, 43, 44.5);
        fill(moustache, Shade(pal.hair, 0.85));
    } else {
        QPainterPath cheeks;
        cheeks.addEllipse(QPointF(43.5, 41.5), 2.4, 1.6);
        cheeks.addEllipse(QPointF(56.5, 41.5), 2.4, 1.6);
        p.fillPath(cheeks, QColor(0xE8, 0x82, 0x82, 110));
    }
    if (rank == 11) {
        // Curls at the sides.
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 3; ++k) {
                QPainterPath curl;
                // Three curls on each edge of the face at y 30, 36.5 and 43. The cap comes later
                // and overlaps the top ones.
                curl.addEllipse(QPointF(50 + side * 12.5, 30 + k * 6.5), 3.6, 3.4);
                fill(curl, pal.hair);
            }
    }

    // Headwear.
    if (rank == 13) {
        QPainterPath crown;
        crown.moveTo(36, 26);
        crown.lineTo(34, 8);
        crown.lineTo(41, 17);
        crown.lineTo(45, 5);
        crown.lineTo(50, 15);
        crown.lineTo(55, 5);
        crown.lineTo(59, 17);
        crown.lineTo(66, 8);
        crown.lineTo(64, 26);
        crown.closeSubpath();
        fill(crown, Gold(QPointF(34, 4), QPointF(66, 26)));
        // Placed over the foot of the crown so that it hides the lower edge. The three jewels then
        // go on top, the middle one green.
        QPainterPath band = RoundRect(QRectF(35, 21, 30, 6), 1.5);
        fill(band, pal.secondary);
        for (int i = 0; i < 3; ++i) {
            QPainterPath jewel;
            jewel.addEllipse(QPointF(41 + i * 9, 24), 1.8, 1.8);
            p.fillPath(jewel, i == 1 ? QColor(0x2A, 0xB0, 0x6A) : QColor(0xFF, 0xF4, 0xC8));
        }
        // These repeat the four high points of the crown path above. If the crown changes shape,
        // move them too.
        for (QPointF tip : {QPointF(34, 8), QPointF(45, 5), QPointF(55, 5), QPointF(66, 8)}) {
            QPainterPath pearl;
            pearl.addEllipse(tip, 1.7, 1.7);
            fill(pearl, QColor(0xFF, 0xFD, 0xF2));
        }
    } else if (rank == 12) {
        QPainterPath tiara;
        tiara.moveTo(37, 26);
        tiara.cubicTo(38, 18, 42, 16, 44, 20);
        tiara.cubicTo(45, 12, 55, 12, 56, 20);
        tiara.cubicTo(58, 16, 62, 18, 63, 26);
        tiara.closeSubpath();
        fill(tiara, Gold(QPointF(37, 12), QPointF(63, 26)));
        QPainterPath gem;
        gem.addEllipse(QPointF(50, 18), 2.4, 2.4);
        fill(gem, pal.secondary);
        QPainterPath fringe;
        // Painted after the tiara, so a strip of hair overlaps its base and the tiara appears to
        // sit in the hair.
        fringe.moveTo(37.5, 27);
        fringe.cubicTo(42, 22, 58, 22, 62.5, 27);
        fringe.cubicTo(58, 25, 42, 25, 37.5, 27);
        fill(fringe, pal.hair);
    } else {
        QPainterPath cap;
        cap.moveTo(36, 27);
        cap.cubicTo(34, 12, 66, 10, 66, 25);
        cap.cubicTo(60, 22, 44, 22, 36, 27);
        fill(cap, pal.secondary);
        QPainterPath brim = RoundRect(QRectF(35, 24, 31, 4.4), 2);
        fill(brim, Gold(QPointF(35, 24), QPointF(66, 28)));
        QPainterPath feather;
        feather.moveTo(60, 20);
        feather.cubicTo(70, 10, 78, 8, 84, 4);
        feather.cubicTo(80, 12, 72, 18, 62, 22);
        feather.closeSubpath();
        fill(feather, QColor(0xF2, 0xEE, 0xE2));
    }

    // Ends the head's enlargement. The hands must be drawn in body coordinates, or they would miss
    // the sword, staff and stem.
    p.restore();

    // Hands and held objects in front of the robe.
    if (rank == 12) {
        QPainterPath stem;
        // The queen's flower is built here, after the robe and sleeves, so it lies in front of
        // them. The hand goes over the stem last, which makes it look held.
        stem.moveTo(76, 96);
        stem.cubicTo(78, 84, 74, 76, 78, 66);
        p.strokePath(stem, QPen(QColor(0x2E, 0x7D, 0x32), 1.8));
        QPainterPath leaf;
        leaf.moveTo(77, 82);
        leaf.cubicTo(84, 78, 88, 80, 90, 76);
        leaf.cubicTo(84, 74, 80, 76, 77, 82);
        fill(leaf, QColor(0x3F, 0x9A, 0x46));
        for (int k = 0; k < 6; ++k) {
            // Six petals at 60 degree steps round (78, 62), just above the end of the stem at (78,
            // 66). The yellow centre then covers the place where they meet.
            qreal a = k * 60.0 * M_PI / 180.0;
            QPainterPath petal;
            petal.addEllipse(QPointF(78 + 4.2 * std::cos(a), 62 + 4.2 * std::sin(a)), 3.6, 3.6);
            fill(petal, QColor(0xE5, 0x4B, 0x6A));
        }
        QPainterPath centre;
        centre.addEllipse(QPointF(78, 62), 2.4, 2.4);
        p.fillPath(centre, QColor(0xFF, 0xD5, 0x4F));
        QPainterPath hand;
        hand.addEllipse(QPointF(78, 76), 4, 3.4);
        fill(hand, pal.skin);
    } else {
        QPainterPath hand;
        const QPointF at = rank == 13 ? QPointF(17, 80) : QPointF(85, 78);
        hand.addEllipse(at, 4.4, 3.8);
        fill(hand, pal.skin);
    }
}

// Builds one half figure twice, the second time turned by 180 degrees, and then covers the join
// and the edges with divider and borders. Those lines have to come last, and outside the clip, to
// stay whole.
void DrawCourt(QPainter& p, int suit, int rank) {
    const QRectF frame(40, 26, 100, 200);
    const CourtPalette pal = PaletteFor(suit, rank);
    QPainterPath framePath = RoundRect(frame, 4);
    QLinearGradient bg(frame.topLeft(), frame.bottomRight());
    bg.setColorAt(0, QColor(0xFF, 0xF9, 0xE8));
    bg.setColorAt(1, QColor(0xF6, 0xE9, 0xC8));
    p.fillPath(framePath, bg);
    // Faint diamond lattice behind the figure.
    p.save();
    p.setClipPath(framePath);
    QPen lattice(WithAlpha(pal.primary, 28), 0.8);
    // Lines lean 200 sideways over the frame's height of 200, which is 45 degrees. Starting at
    // -200 lets those that enter through the left side fill the lower corner as well.
    for (int k = -200; k < 300; k += 9) {
        p.setPen(lattice);
        p.drawLine(QPointF(frame.left() + k, frame.top()), QPointF(frame.left() + k + 200, frame.bottom()));
        p.drawLine(QPointF(frame.left() + k + 200, frame.top()), QPointF(frame.left() + k, frame.bottom()));
    }
    for (int half = 0; half < 2; ++half) {
        p.save();
        if (half == 1) {
            // Turns about the card's centre. The frame is centred on the card, so it maps onto
            // itself and the same coordinates serve for the lower half.
            p.translate(kW, kH);
            p.rotate(180);
        }
        // Stops one figure from running into the other. The extra 0.5 makes the halves overlap
        // slightly, so no seam shows at the middle. Intersecting keeps the rounded frame clip,
        // which the default operation would replace.
        p.setClipRect(QRectF(frame.left(), frame.top(), frame.width(), frame.height() / 2 + 0.5),
                      Qt::IntersectClip);
        p.translate(frame.left(), frame.top() + 2);
        DrawCourtHalf(p, suit, rank);
        p.restore();
    }
    p.restore();
    // Divider and the suit marks beside the heads.
    p.setPen(QPen(QColor(0x8C, 0x6A, 0x24), 1.2));
    p.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
    DrawPip(p, suit, QPointF(frame.left() + 11, frame.top() + 12), 15, false);
    // The second mark is the first one turned about the card's centre: (51, 38) becomes (129,
    // 214), hence the flip.
    DrawPip(p, suit, QPointF(frame.right() - 11, frame.bottom() - 12), 15, true);
    p.setPen(QPen(pal.primary, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(framePath);
    p.setPen(QPen(QColor(0xC9, 0x9A, 0x3A), 0.9));
    p.drawRoundedRect(frame.adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
}

QImage CardFace(int suit, int rank) {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    DrawBlank(p);
    DrawIndex(p, suit, rank);
    // The ace test has to come first, since 14 would also satisfy rank >= 11 and be drawn as a
    // court card.
    if (rank == 1 || rank == 14)
        DrawAce(p, suit);
    else if (rank >= 11)
        DrawCourt(p, suit, rank);
    else
        DrawNumber(p, suit, rank);
    p.end();
    return img;
}

// --- Backs
// ---------------------------------------------------------------------------------------------------

void DrawMedallion(QPainter& p, QPointF c, qreal r, const QColor& base) {
    // Draws a gold disc and then a coloured one 4 smaller in radius, so the gold that stays
    // visible is the rim. The shadow has to come before both.
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    DropShadow(p, disc, QPointF(0, 2), 6, QColor(0, 0, 0, 140));
    p.fillPath(disc, Gold(c - QPointF(r, r), c + QPointF(r, r)));
    QPainterPath inner;
    inner.addEllipse(c, r - 4, r - 4);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r);
    g.setColorAt(0, Shade(base, 1.35));
    g.setColorAt(1, Shade(base, 0.7));
    p.fillPath(inner, g);
    // Four suits around a star.
    for (int s = 0; s < 4; ++s) {
        // Starts at the top and goes clockwise, as y points down: suit 0 up, 1 right, 2 down, 3
        // left.
        qreal a = (s * 90 - 90) * M_PI / 180.0;
        QPainterPath pip = SuitPath(s);
        QTransform t;
        t.translate(c.x() + std::cos(a) * r * 0.55, c.y() + std::sin(a) * r * 0.55);
        t.scale(r * 0.32, r * 0.32);
        // The gradient spans the whole medallion, not the single pip, so the four pips and the rim
        // share one sweep of light.
        p.fillPath(t.map(pip), Gold(c - QPointF(r, r), c + QPointF(r, r)));
    }
    p.fillPath(Star(c, 8, r * 0.28, r * 0.12, -90), QColor(0xFF, 0xF0, 0xB8));
}

// Layers are card stock, coloured panel, pattern, vignette, gold frame, corner stars and
// medallion. The pattern and vignette run inside the panel's clip, so the pattern code may draw
// well beyond the edges.
QImage CardBack(int deck) {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    QPainterPath shape = CardShape();
    p.fillPath(shape, QColor(0xFB, 0xF7, 0xEE));
    p.setPen(QPen(QColor(0x9C, 0x92, 0x7E), 1.4));
    p.drawPath(shape);
    const QRectF inner(9, 9, kW - 18, kH - 18);
    QPainterPath panel = RoundRect(inner, 8);
    static const QColor bases[4] = {QColor(0x86, 0x16, 0x2A), QColor(0x16, 0x3F, 0x86),
                                    QColor(0x10, 0x66, 0x41), QColor(0x22, 0x1E, 0x26)};
    // Decks count from 1 and repeat after four: deck 5 looks like deck 1. The switch below uses
    // the same expression, so colour and pattern stay paired. A deck of 0 would give index -1, so
    // callers must start at 1.
    const QColor base = bases[(deck - 1) % 4];
    QRadialGradient g(inner.center(), inner.height() * 0.7);
    g.setColorAt(0, Shade(base, 1.25));
    g.setColorAt(1, Shade(base, 0.55));
    p.fillPath(panel, g);
    p.save();
    p.setClipPath(panel);
    const QPointF c = inner.center();
    const QColor goldLine(0xE4, 0xBE, 0x62);
    switch ((deck - 1) % 4) {
        case 0: {
            // Gold lattice with dots at the crossings.
            p.setPen(QPen(WithAlpha(goldLine, 150), 1.0));
            // The lines fall 260 over a width of 260, a little more than the card's height. The
            // wide range of k covers the panel in both directions, and the clip trims the surplus.
            for (int k = -300; k < 300; k += 16) {
                p.drawLine(QPointF(k, 0), QPointF(k + 260, 260));
                p.drawLine(QPointF(k + 260, 0), QPointF(k, 260));
            }
            for (int y = 0; y < kH; y += 16)
                for (int x = (y / 16) % 2 ? 8 : 0; x < kW + 16; x += 16) {
                    QPainterPath d;
                    d.addEllipse(QPointF(x + 1, y + 9), 1.6, 1.6);
                    p.fillPath(d, WithAlpha(goldLine, 200));
                }
            break;
        }
        case 1: {
            // Mandala: rings of petals around the centre.
            for (int ring = 5; ring >= 1; --ring) {
                // Rings go from 28 petals outside to 12 inside. Radii are 24 apart and a petal
                // reaches 12 either way, so ring 1 ends at 36 where ring 2 begins.
                int petals = 8 + ring * 4;
                qreal rr = ring * 24.0;
                for (int k = 0; k < petals; ++k) {
                    p.save();
                    p.translate(c);
                    // The extra 7 degrees per ring shifts the petals, so neighbouring rings do not
                    // line up into spokes.
                    p.rotate(k * 360.0 / petals + ring * 7);
                    QPainterPath petal;
                    petal.moveTo(0, -rr + 12);
                    petal.cubicTo(7, -rr + 4, 5, -rr - 8, 0, -rr - 12);
                    petal.cubicTo(-5, -rr - 8, -7, -rr + 4, 0, -rr + 12);
                    p.fillPath(petal, WithAlpha(ring % 2 ? QColor(0x6F, 0xA8, 0xF0) : goldLine, 120));
                    p.strokePath(petal, QPen(WithAlpha(goldLine, 170), 0.7));
                    p.restore();
                }
            }
            break;
        }
        case 2: {
            // Checker of fine diagonal stripes with paisley-like drops.
            for (int y = 0; y < kH; y += 24)
                for (int x = 0; x < kW; x += 24) {
                    // x and y are multiples of 24, so the sum divided by 24 is column plus row,
                    // and its parity gives the checkerboard.
                    bool odd = ((x + y) / 24) % 2;
                    QRectF cell(x, y, 24, 24);
                    p.save();
                    // Trims the stripes to one cell. Intersecting is needed to keep the panel clip
                    // too, which would otherwise be replaced until the restore.
                    p.setClipRect(cell, Qt::IntersectClip);
                    p.setPen(QPen(WithAlpha(goldLine, odd ? 70 : 35), 1.0));
                    for (int k = -24; k < 48; k += 4)
                        p.drawLine(QPointF(x + k, y), QPointF(x + k + (odd ? 24 : -24), y + 24));
                    p.restore();
                    if (odd) {
                        QPainterPath drop;
                        drop.moveTo(x + 12, y + 5);
                        drop.cubicTo(x + 20, y + 12, x + 16, y + 20, x + 12, y + 19);
                        drop.cubicTo(x + 7, y + 18, x + 6, y + 12, x + 12, y + 5);
                        p.fillPath(drop, WithAlpha(QColor(0xF6, 0xE2, 0x9A), 150));
                    }
                }
            break;
        }
        default: {
            // Art-deco sunburst.
            for (int k = 0; k < 72; ++k) {
                p.save();
                p.translate(c);
                // 72 rays of 5 degrees make a full turn. Each is a little over 1 degree wide, so
                // the panel shows between them.
                p.rotate(k * 5.0);
                QPainterPath ray;
                ray.moveTo(0, 0);
                ray.lineTo(-2.2, -200);
                ray.lineTo(2.2, -200);
                ray.closeSubpath();
                p.fillPath(ray, WithAlpha(goldLine, k % 2 ? 60 : 120));
                p.restore();
            }
            p.setPen(QPen(WithAlpha(goldLine, 180), 1.2));
            p.setBrush(Qt::NoBrush);
            // Ellipses are 1.3 times as tall as wide, close to the card's own proportions. The
            // larger ones leave the panel at the sides, and the clip turns them into arcs.
            for (int r = 60; r < 200; r += 14) p.drawEllipse(c, r, r * 1.3);
            break;
        }
    }
    Vignette(p, inner, 0.45);
    p.restore();
    // Double gold frame and the medallion.
    p.setBrush(Qt::NoBrush);
    // Drawn after the clip is dropped and the vignette is done, so the gold lines are neither
    // trimmed nor tinted by it.
    p.setPen(QPen(Gold(inner.topLeft(), inner.bottomRight()), 2.4));
    p.drawRoundedRect(inner.adjusted(1, 1, -1, -1), 7, 7);
    p.setPen(QPen(WithAlpha(goldLine, 200), 0.9));
    p.drawRoundedRect(inner.adjusted(6, 6, -6, -6), 5, 5);
    for (QPointF corner : {inner.topLeft() + QPointF(14, 14), inner.topRight() + QPointF(-14, 14),
                           inner.bottomLeft() + QPointF(14, -14), inner.bottomRight() + QPointF(-14, -14)}) {
        p.fillPath(Star(corner, 4, 6, 2, -90), Gold(corner - QPointF(6, 6), corner + QPointF(6, 6)));
    }
    // Comes last to cover the middle, where the rays and petals crowd together.
    DrawMedallion(p, c, 36, base);
    p.end();
    return img;
}

// --- Badges and frames
// -------------------------------------------------------------------------------------------

QImage BadgeBase(int size, const QColor& base, QPainter& p, QImage& img) {
    // img must have its canvas before the painter starts on it. The painter is left active so that
    // the caller can go on drawing, which means the caller has to call end() itself and must pass
    // in a painter that is not already in use.
    img = Canvas(size, size);
    p.begin(&img);
    Smooth(p);
    QPointF c(size / 2.0, size / 2.0);
    // For a size of 96 this gives 43, which leaves a margin of 5 round the disc for the shadow.
    qreal r = size / 2.0 - 5;
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    DropShadow(p, disc, QPointF(0, 2), 5, QColor(0, 0, 0, 150));
    p.fillPath(disc, Gold(c - QPointF(r, r), c + QPointF(r, r)));
    QPainterPath inner;
    inner.addEllipse(c, r - 4, r - 4);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.1);
    g.setColorAt(0, Shade(base, 1.5));
    g.setColorAt(1, Shade(base, 0.6));
    p.fillPath(inner, g);
    return img;
}

QImage JokerBadge() {
    QImage img;
    QPainter p;
    BadgeBase(96, QColor(0x6A, 0x1B, 0x9A), p, img);
    // Jester's hat: three drooping points with bells.
    QPainterPath hat;
    // The three points of the hat, (12, 30), (48, 16) and (84, 30), are used again as the centres
    // of the bells below. Keep the two in step.
    hat.moveTo(24, 62);
    hat.cubicTo(20, 46, 14, 36, 12, 30);
    hat.cubicTo(26, 32, 34, 40, 40, 50);
    hat.cubicTo(40, 36, 44, 24, 48, 16);
    hat.cubicTo(52, 24, 56, 36, 56, 50);
    hat.cubicTo(62, 40, 70, 32, 84, 30);
    hat.cubicTo(82, 36, 76, 46, 72, 62);
    hat.closeSubpath();
    QLinearGradient hg(12, 16, 84, 62);
    hg.setColorAt(0, QColor(0xE5, 0x39, 0x35));
    hg.setColorAt(0.5, QColor(0xFF, 0xC1, 0x07));
    hg.setColorAt(1, QColor(0x1E, 0x88, 0xE5));
    p.fillPath(hat, hg);
    p.strokePath(hat, QPen(QColor(0x2A, 0x10, 0x30), 1.4));
    // Starts at y 60, 2 above the hat's lower edge, so it covers that edge and its outline.
    QPainterPath band = RoundRect(QRectF(22, 60, 52, 10), 4);
    p.fillPath(band, Gold(QPointF(22, 60), QPointF(74, 70)));
    for (QPointF b : {QPointF(12, 30), QPointF(48, 16), QPointF(84, 30)}) {
        QPainterPath bell;
        bell.addEllipse(b, 5, 5);
        p.fillPath(bell, Gold(b - QPointF(5, 5), b + QPointF(5, 5)));
    }
    FancyText(p, "JOKER", MakeFont(Fonts().sansBold, 13, QFont::Black), QPointF(48, 80),
              QColor(0xFF, 0xF3, 0xC4), QColor(0x2A, 0x10, 0x30), 2.5, false);
    p.end();
    return img;
}

QImage BurstBadge() {
    QImage img;
    QPainter p;
    BadgeBase(96, QColor(0xC6, 0x28, 0x28), p, img);
    QPointF c(48, 46);
    QPainterPath burst = Star(c, 12, 32, 18, -90);
    // The gradient radius equals the star's outer radius, so the darkest orange falls on the tips.
    QRadialGradient g(c, 32);
    g.setColorAt(0, QColor(0xFF, 0xF8, 0xC0));
    g.setColorAt(0.45, QColor(0xFF, 0xB3, 0x00));
    g.setColorAt(1, QColor(0xE6, 0x4A, 0x19));
    p.fillPath(burst, g);
    p.strokePath(burst, QPen(QColor(0x6D, 0x12, 0x12), 1.2));
    // A lightning bolt through the centre.
    QPainterPath bolt;
    bolt.moveTo(52, 24);
    bolt.lineTo(38, 50);
    bolt.lineTo(48, 50);
    bolt.lineTo(42, 70);
    bolt.lineTo(60, 42);
    bolt.lineTo(50, 42);
    bolt.closeSubpath();
    p.fillPath(bolt, QColor(0xFF, 0xFF, 0xFF));
    p.strokePath(bolt, QPen(QColor(0x6D, 0x12, 0x12), 1.4));
    FancyText(p, "BURST", MakeFont(Fonts().sansBold, 13, QFont::Black), QPointF(48, 82),
              QColor(0xFF, 0xF3, 0xC4), QColor(0x5A, 0x0A, 0x0A), 2.5, false);
    p.end();
    return img;
}

// White glow around a card, to be tinted by the joker or burst glow colour. Frames pulse.
QImage CardGlow(int frame) {
    // Margin on every side for the glow, whose outline starts 4 outside the card. The image is
    // therefore 224 by 296, with the card area at (22, 22).
    const int m = 22;
    QImage img = Canvas(kW + 2 * m, kH + 2 * m);
    QPainter p(&img);
    Smooth(p);
    // This is a cosine with 60 degrees per frame: about 1.0, 0.78, 0.33, 0.1, 0.33 and 0.78 for
    // frames 0 to 5. Frame 6 would equal frame 0, so six frames loop without a jump.
    const double pulse = 0.55 + 0.45 * std::sin(frame * M_PI / 3.0 + M_PI / 2);
    QPainterPath outline = RoundRect(QRectF(m - 4, m - 4, kW + 8, kH + 8), 16);
    Glow(p, outline, 16, QColor(255, 255, 255, static_cast<int>(120 + 120 * pulse)));
    // Punch out the card area so the glow only shows around the edge.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // The hole is 2 smaller than the card on each side, so the glow runs slightly under the card's
    // edge and no gap appears between them.
    p.fillPath(RoundRect(QRectF(m + 2, m + 2, kW - 4, kH - 4), 12), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(170 + 80 * pulse)), 3.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(m - 1, m - 1, kW + 2, kH + 2), 14, 14);
    p.end();
    return img;
}

QImage CardFrame() {
    QImage img = Canvas(kW + 8, kH + 8);
    QPainter p(&img);
    Smooth(p);
    p.setPen(QPen(Qt::white, 4));
    // The pen is 4 wide and centred 2 from the edge, so the stroke fills exactly the 4 pixels
    // around the card area and stays off the card itself.
    p.drawRoundedRect(QRectF(2, 2, kW + 4, kH + 4), 15, 15);
    p.end();
    return img;
}

QImage CardShadow() {
    const int m = 18;
    QImage img = Canvas(kW + 2 * m, kH + 2 * m);
    QPainter p(&img);
    Smooth(p);
    // Just the shadow is drawn, without a card, and its offset is zero. It spreads evenly, and the
    // margin of 18 gives it space.
    DropShadow(p, RoundRect(QRectF(m, m, kW, kH), 13), QPointF(0, 0), 12, QColor(0, 0, 0, 170));
    p.end();
    return img;
}

QImage CardSlot() {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    QPainterPath r = RoundRect(QRectF(3, 3, kW - 6, kH - 6), 12);
    p.fillPath(r, QColor(0, 0, 0, 50));
    // The border is drawn separately from the fill so that the dashes stay light over the
    // translucent dark area.
    p.setPen(QPen(QColor(255, 255, 255, 110), 2.5, Qt::DashLine));
    p.drawPath(r);
    p.end();
    return img;
}

}  // namespace

// The rank goes in as a number, not as its label: suit 1 and rank 12 give "HeartRank12". suit must
// be 0 to 3, as it indexes the name table directly.
QString CardFaceName(int suit, int rank) {
    return QString(kSuitNames[suit]) + "Rank" + QString::number(rank);
}

// CardFace and CardBack sit in the unnamed namespace and cannot be reached from other source
// files. These two functions make them available there.
QImage DrawCardFace(int suit, int rank) {
    return CardFace(suit, rank);
}
QImage DrawCardBack(int deck) {
    return CardBack(deck);
}

void AddCards(Catalog& c) {
    QStringList faces;
    for (int s = 0; s < 4; ++s)
        for (int r = 1; r <= 14; ++r) {
            // Ranks run from 1 to 14, so each suit gets its ace twice, under two names. The list
            // holds 56 entries, and a card's position is s * 14 + r - 1, which puts HeartRank1 at
            // 14.
            faces << CardFaceName(s, r);
            c.Sprite(CardFaceName(s, r), "cardFace", [s, r] { return CardFace(s, r); });
        }
    c.List("allCardsSpriteList", faces);
    QStringList decks;
    for (int d = 1; d <= 4; ++d) {
        decks << QString("Deck%1").arg(d);
        c.Sprite(QString("Deck%1").arg(d), "deck", [d] { return CardBack(d); });
    }
    c.List("deckSpriteList", decks);
    c.Sprite("JokerBadge", "card", JokerBadge);
    c.Sprite("BurstBadge", "card", BurstBadge);
    c.Role("jokerSprite", "JokerBadge");
    c.Role("brustSprite", "BurstBadge");
    QStringList glow;
    // The count of six is tied to the 60 degree step in CardGlow. A different number of frames
    // would break the loop unless that step changes with it.
    for (int f = 0; f < 6; ++f) {
        glow << QString("CardGlow_%1").arg(f);
        c.Sprite(QString("CardGlow_%1").arg(f), "card", [f] { return CardGlow(f); });
    }
    c.List("cardGlowFrames", glow);
    c.Sprite("CardFrame", "card", CardFrame);
    c.Sprite("CardShadow", "card", CardShadow);
    c.Sprite("CardSlot", "card", CardSlot);
}

}  // namespace mirvo::assetgen
