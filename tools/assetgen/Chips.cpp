// Chips, chip stacks, coins, pot and bet boxes, winner effects.

#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"

#include <cmath>

namespace mirvo::assetgen {

namespace {

const QColor kChipColours[] = {
    QColor(0xC6, 0x1B, 0x2B),  // red
    QColor(0x1F, 0x4E, 0xB4),  // blue
    QColor(0x1B, 0x8A, 0x4A),  // green
    QColor(0x26, 0x26, 0x2C),  // black
    QColor(0x7B, 0x2C, 0xB0),  // purple
    QColor(0xE0, 0x7A, 0x10),  // orange
};
// Must equal the number of colours above. It is the modulus for colour lookups and the number of
// ChipN sprites registered in AddChips, so a larger value would index past the array and a smaller
// one would leave the last colours out.
constexpr int kChipCount = 6;

// Builds a closed ring segment between radii r0 and r1. Angles follow Qt: degrees, zero at three
// o'clock, counter-clockwise positive.
QPainterPath Sector(QPointF c, qreal r0, qreal r1, qreal a0Deg, qreal a1Deg) {
    QPainterPath p;
    QRectF outer(c.x() - r1, c.y() - r1, 2 * r1, 2 * r1), inner(c.x() - r0, c.y() - r0, 2 * r0, 2 * r0);
    p.arcMoveTo(outer, a0Deg);
    p.arcTo(outer, a0Deg, a1Deg - a0Deg);
    // The inner arc runs backwards from a1Deg to a0Deg. arcTo first joins the outer arc's end to
    // it with a straight line, which makes one radial edge, and closeSubpath makes the other.
    // Running it forwards would make the outline cross itself.
    p.arcTo(inner, a1Deg, a0Deg - a1Deg);
    p.closeSubpath();
    return p;
}

// Paints a flat chip face around c in layers, each covering part of the one before. Sizes are
// fractions of r, so the same code serves the large chip, the small column tops and the dealer
// marker. The painter's brush and pen are left changed on return, so a caller that relies on them
// must save and restore around the call.
void DrawChipFace(QPainter& p, QPointF c, qreal r, const QColor& base, int symbol) {
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.3);
    g.setColorAt(0, Shade(base, 1.35));
    g.setColorAt(0.7, base);
    g.setColorAt(1, Shade(base, 0.65));
    p.fillPath(disc, g);
    // Eight pale inserts sit 45 degrees apart and are 18 degrees wide, leaving 27 degrees of base
    // colour between neighbours. The narrower 8-degree sector on top tints the middle of each
    // insert with the base colour again.
    for (int k = 0; k < 8; ++k) {
        qreal a = k * 45.0;
        p.fillPath(Sector(c, r * 0.74, r * 0.99, a - 9, a + 9), QColor(0xF8, 0xF4, 0xEA));
        p.fillPath(Sector(c, r * 0.8, r * 0.93, a - 4, a + 4), WithAlpha(base, 200));
    }
    // drawEllipse also fills with the current brush, so the brush has to be off or each ring would
    // be painted as a solid disc over the face.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Shade(base, 0.6), r * 0.04));
    p.drawEllipse(c, r * 0.72, r * 0.72);
    QPen dash(QColor(255, 255, 255, 170), r * 0.035, Qt::CustomDashLine);
    // Dash and gap are measured in pen widths, and the pen width follows r, so the ring has the
    // same number of dashes at every chip size.
    dash.setDashPattern({2, 2.5});
    p.setPen(dash);
    p.drawEllipse(c, r * 0.66, r * 0.66);
    QPainterPath centre;
    centre.addEllipse(c, r * 0.55, r * 0.55);
    QRadialGradient cg(c - QPointF(r * 0.15, r * 0.2), r * 0.6);
    cg.setColorAt(0, Shade(base, 1.25));
    cg.setColorAt(1, Shade(base, 0.85));
    p.fillPath(centre, cg);
    p.setPen(QPen(Gold(c - QPointF(r, r), c + QPointF(r, r)), r * 0.06));
    p.drawEllipse(c, r * 0.55, r * 0.55);
    QTransform t;
    t.translate(c.x(), c.y());
    t.scale(r * 0.5, r * 0.5);
    // Symbols 0 to 3 select a suit path, which is scaled by r * 0.5 first and then moved to c,
    // because Qt applies the transform added last before the earlier ones. A symbol of 4 or more
    // gives a star, which is built in place and needs no transform.
    QPainterPath sym = symbol < 4 ? t.map(SuitPath(symbol)) : Star(c, 5, r * 0.3, r * 0.13);
    p.fillPath(sym, QColor(0xFB, 0xF2, 0xD8));
    p.strokePath(sym, QPen(Shade(base, 0.55), r * 0.02));
    Gloss(p, disc, 0.35);
}

// Paints from back to front: shadow, lowered edge, face. The centre lies one unit above the middle
// of the canvas because shadow and edge extend downwards: the edge ends at 47 + 2.5 + 42 = 91.5 of
// 96.
QImage Chip(int n) {
    const int s = 96;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0 - 1);
    QPainterPath disc;
    disc.addEllipse(c, 42, 42);
    DropShadow(p, disc, QPointF(0, 3), 5, QColor(0, 0, 0, 150));
    // The chip's edge below its face gives it some thickness.
    QPainterPath edge;
    edge.addEllipse(c + QPointF(0, 2.5), 42, 42);
    p.fillPath(edge, Shade(kChipColours[n % kChipCount], 0.45));
    // For n from 0 to 5 the symbols are 0, 1, 2, 3, 4, 1: the fifth chip gets the star and the
    // sixth goes back to a suit.
    DrawChipFace(p, c, 42, kChipColours[n % kChipCount], n % 5 == 4 ? 4 : n % 4);
    p.end();
    return img;
}

// One chip seen from the side at the top of a column of others.
void DrawChipColumn(QPainter& p, QPointF base, int count, const QColor& colour, qreal w) {
    // The height ratio sets the viewing angle, and thick is the rise per chip. A width of 46 gives
    // ellipses 16.56 high and chips 5.98 thick.
    const qreal h = w * 0.36, thick = w * 0.13;
    for (int i = 0; i < count; ++i) {
        // base is the centre of the lowest chip's bottom ellipse. Each chip is one thickness
        // higher, so its bottom ellipse coincides with the top ellipse of the chip below. Drawing
        // upwards lets each chip cover the one under it.
        QPointF c = base - QPointF(0, i * thick);
        QRectF top(c.x() - w / 2, c.y() - h / 2 - thick, w, h);
        QRectF bot(c.x() - w / 2, c.y() - h / 2, w, h);
        QPainterPath side;
        side.moveTo(bot.left(), bot.center().y());
        // The outline follows the front half of the bottom ellipse from left to right, goes up the
        // right edge and returns along the front half of the top ellipse. The result is just the
        // curved band that faces the viewer.
        side.arcTo(bot, 180, 180);
        side.lineTo(top.right(), top.center().y());
        side.arcTo(top, 0, -180);
        side.closeSubpath();
        QLinearGradient sg(bot.left(), 0, bot.right(), 0);
        sg.setColorAt(0, Shade(colour, 0.55));
        sg.setColorAt(0.35, Shade(colour, 1.2));
        sg.setColorAt(1, Shade(colour, 0.5));
        p.fillPath(side, sg);
        // White edge inserts.
        p.save();
        // The inserts are plain rectangles, so the clip gives them the curved outline of the band.
        // It also trims the last one, which would run from 0.98 to 1.05 of the width. The restore
        // below lifts the clip before the outline is stroked.
        p.setClipPath(side);
        for (int k = 0; k < 6; ++k) {
            qreal x = bot.left() + w * (0.08 + k * 0.18);
            p.fillRect(QRectF(x, top.center().y(), w * 0.07, bot.bottom() - top.center().y()),
                       QColor(0xF4, 0xF0, 0xE6, 220));
        }
        p.restore();
        p.strokePath(side, QPen(Shade(colour, 0.4), 0.6));
        // Only the top chip shows its face, since the others are covered. A count of zero draws
        // nothing at all.
        if (i == count - 1) {
            QPainterPath face;
            face.addEllipse(top);
            p.save();
            p.translate(top.center());
            // Squashing the painter by h / w turns the round face of radius w / 2 into exactly the
            // top ellipse. The origin has to be moved to the ellipse's centre first, or the squash
            // would shift the face as well.
            p.scale(1.0, h / w);
            DrawChipFace(p, QPointF(0, 0), w / 2, colour, 4);
            p.restore();
        }
    }
}

QImage ChipStack(int index) {
    // Eight pictures by balance: more and taller columns for larger balances.
    static const std::vector<std::vector<int>> kColumns = {
        {2}, {4}, {5, 3}, {7, 5}, {8, 6, 4}, {10, 8, 6}, {11, 9, 7, 5}, {13, 11, 10, 8, 6},
    };
    // index is zero-based and not range-checked, so it must stay within the eight rows of the
    // table, which the loop in AddChips ensures.
    const auto& cols = kColumns[static_cast<size_t>(index)];
    const int w = 160, h = 150;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    const qreal chipW = 46;
    const int n = static_cast<int>(cols.size());
    QPainterPath floor;
    floor.addEllipse(QPointF(w / 2.0, h - 16), 14 + n * 15, 9);
    DropShadow(p, floor, QPointF(0, 2), 6, QColor(0, 0, 0, 140));
    // Back row first: columns alternate back and front around the centre.
    std::vector<std::pair<QPointF, int>> placed;
    for (int i = 0; i < n; ++i) {
        // Subtracting (n - 1) / 2 centres the row for odd and even n alike. Columns are 28.52
        // apart but 46 wide, so neighbours overlap: two columns stand at 65.74 and 94.26 on the
        // 160-wide canvas.
        qreal x = w / 2.0 + (i - (n - 1) / 2.0) * (chipW * 0.62);
        qreal y = h - 20 - ((i % 2) ? 8 : 0);
        placed.push_back({QPointF(x, y), i});
    }
    // A smaller y is further back and must be painted first. With three columns the y values are
    // 130, 122, 130, so the middle one comes first. The stable sort keeps columns of equal depth
    // in left-to-right order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first.y() < b.first.y(); });
    // The colour depends on the column's original position i, not on the paint order. For index 7
    // the five columns use colours 1, 3, 5, 1, 3, so neighbours differ.
    for (const auto& [pt, i] : placed)
        DrawChipColumn(p, pt, cols[static_cast<size_t>(i)], kChipColours[(index + i * 2) % kChipCount],
                       chipW);
    p.end();
    return img;
}

// Paints a front-facing coin scaled by r: gold disc, rim marks, inner disc, then a star. The
// painter's pen is left changed on return.
void DrawCoin(QPainter& p, QPointF c, qreal r) {
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    p.fillPath(disc, Gold(c - QPointF(r, r), c + QPointF(r, r)));
    // Forty short strokes, 9 degrees apart, form the milled rim. They lie between 0.86 and 0.98 of
    // the radius, outside the inner disc, which ends at 0.78 and so covers none of them.
    for (int k = 0; k < 40; ++k) {
        qreal a = k * 9.0 * M_PI / 180.0;
        p.setPen(QPen(QColor(0x8A, 0x5E, 0x12, 160), r * 0.03));
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 0.86,
                   c + QPointF(std::cos(a), std::sin(a)) * r * 0.98);
    }
    QPainterPath inner;
    inner.addEllipse(c, r * 0.78, r * 0.78);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r);
    g.setColorAt(0, QColor(0xFF, 0xEC, 0x9A));
    g.setColorAt(1, QColor(0xC8, 0x8A, 0x1C));
    p.fillPath(inner, g);
    QPainterPath star = Star(c, 5, r * 0.48, r * 0.2);
    // The dark copy, shifted slightly down and painted first, shows below the star and makes it
    // look raised.
    p.fillPath(star.translated(0, r * 0.04), QColor(0x8A, 0x5E, 0x12, 150));
    p.fillPath(star, QColor(0xFF, 0xF3, 0xB8));
    Gloss(p, disc, 0.3);
}

QImage Coin() {
    QImage img = Canvas(64, 64);
    QPainter p(&img);
    Smooth(p);
    QPainterPath shadow;
    shadow.addEllipse(QPointF(32, 33), 28, 28);
    DropShadow(p, shadow, QPointF(0, 2), 4, QColor(0, 0, 0, 140));
    DrawCoin(p, QPointF(32, 31), 28);
    p.end();
    return img;
}

// A coin turning about its vertical axis, for the coin rain.
QImage CoinSpin(int frame, int frames) {
    QImage img = Canvas(64, 64);
    QPainter p(&img);
    Smooth(p);
    // The frames cover half a turn only, because the width taken from the absolute cosine repeats
    // after that. With 8 frames the step is 22.5 degrees. frames must not be zero.
    const double a = frame * M_PI / frames;
    // The lower limit keeps a thin sliver visible when the coin is edge-on: at frame 4 of 8 the
    // cosine is practically zero, and the coin is still drawn 0.08 * 56 = 4.48 wide.
    const qreal sx = std::max(0.08, std::abs(std::cos(a)));
    p.translate(32, 32);
    p.scale(sx, 1.0);
    QPainterPath edge;
    // The darker edge changes sides once the cosine turns negative, which suggests the rotation.
    // The offset is squeezed along with the coin.
    edge.addEllipse(QPointF(std::cos(a) >= 0 ? 2.5 : -2.5, 0), 28, 28);
    p.fillPath(edge, QColor(0x8A, 0x5E, 0x12));
    DrawCoin(p, QPointF(0, 0), 28);
    p.end();
    return img;
}

// Chip packs for the purchase list: larger packs show more and taller piles, the largest a gold bar too.
QImage ChipPack(int n) {
    const int w = 256, h = 200;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    QPointF c(w / 2.0, h - 34);
    QRadialGradient glow(c - QPointF(0, 50), 130);
    // The alpha grows with the pack, from 40 for n = 0 to 130 for n = 5, and must stay within 255.
    glow.setColorAt(0, QColor(255, 214, 110, 40 + n * 18));
    glow.setColorAt(1, QColor(255, 214, 110, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c - QPointF(0, 50), 130, 110);
    QPainterPath floor;
    floor.addEllipse(c + QPointF(0, 10), 60 + n * 10, 14);
    DropShadow(p, floor, QPointF(0, 2), 8, QColor(0, 0, 0, 150));
    const int columns = 1 + n;
    std::vector<std::pair<QPointF, int>> placed;
    for (int i = 0; i < columns; ++i) {
        qreal x = c.x() + (i - (columns - 1) / 2.0) * (columns > 4 ? 30 : 36);
        qreal y = c.y() + ((i % 2) ? -8 : 4);
        // The pile at columns / 2 is the tallest, and each step away from it takes off two chips.
        // For n = 5 the six piles hold 9, 11, 13, 15, 13 and 11 chips.
        placed.push_back({QPointF(x, y), 5 + n * 2 - std::abs(i - columns / 2) * 2});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first.y() < b.first.y(); });
    int k = 0;
    // Here the colour follows the paint order through k, unlike in ChipStack. A step of 3 modulo 6
    // alternates between two colours: n = 2 uses 2, 5, 2.
    for (const auto& [pt, count] : placed)
        DrawChipColumn(p, pt, std::max(3, count), kChipColours[(n + k++ * 3) % kChipCount],
                       columns > 4 ? 46 : 54);
    Rng rng(QString("ChipPack%1").arg(n));
    // Loose coins are painted after the piles so that they lie in front of them. Their number goes
    // from 2 to 12, and the range they are spread over widens with n.
    for (int i = 0; i < n * 2 + 2; ++i) {
        QPointF at(c.x() + rng.Range(-70 - n * 8, 70 + n * 8), c.y() + rng.Range(0, 16));
        p.save();
        p.translate(at);
        p.scale(1.0, 0.55);
        DrawCoin(p, QPointF(0, 0), 12);
        p.restore();
    }
    p.end();
    return img;
}

// The paint order creates the depth: inside of the lid, lid, light, coins, and only then the front
// of the chest with its fittings. Moving the body earlier would leave the coins floating in front
// of it.
QImage RewardChest() {
    const int w = 300, h = 260;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    const QColor wood(0x7A, 0x3E, 0x18);
    QRectF body(50, 120, 200, 110);
    QPainterPath base = RoundRect(body, 12);
    DropShadow(p, base, QPointF(0, 8), 10, QColor(0, 0, 0, 170));
    // Open lid behind the treasure.
    QPainterPath lid;
    lid.moveTo(56, 122);
    lid.cubicTo(60, 40, 240, 40, 244, 122);
    lid.lineTo(232, 110);
    lid.cubicTo(226, 58, 74, 58, 68, 110);
    lid.closeSubpath();
    QPainterPath lidBack;
    lidBack.moveTo(68, 120);
    lidBack.cubicTo(72, 56, 228, 56, 232, 120);
    lidBack.closeSubpath();
    p.fillPath(lidBack, Shade(wood, 0.55));
    p.fillPath(lid, Gold(QPointF(56, 40), QPointF(244, 122)));
    QRadialGradient shine(QPointF(150, 110), 120);
    shine.setColorAt(0, QColor(255, 246, 200, 230));
    shine.setColorAt(1, QColor(255, 200, 90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QPointF(150, 110), 120, 90);
    Rng rng("RewardChest");
    for (int i = 0; i < 18; ++i) {
        // Coin centres go down to y = 128 while the body starts at 120, so the wood painted later
        // hides the lower part of the heap and the coins seem to lie inside.
        QPointF at(rng.Range(78, 222), rng.Range(96, 128));
        p.save();
        p.translate(at);
        p.scale(1.0, 0.6);
        DrawCoin(p, QPointF(0, 0), 14);
        p.restore();
    }
    QLinearGradient wg(body.topLeft(), body.bottomLeft());
    wg.setColorAt(0, Shade(wood, 1.25));
    wg.setColorAt(1, Shade(wood, 0.65));
    p.fillPath(base, wg);
    for (int k = 0; k < 3; ++k) {
        // The bands start at x = 66, 142 and 218. That leaves 16 units at both ends of the body
        // and puts the middle band behind the lock, which is centred on x = 150.
        QRectF band(body.left() + 16 + k * 76, body.top(), 16, body.height());
        p.fillRect(band, Gold(band.topLeft(), band.bottomRight()));
    }
    // Stroked after the bands so that the rim runs across their ends.
    p.strokePath(base, QPen(Gold(body.topLeft(), body.bottomRight()), 5));
    QPainterPath lock = RoundRect(QRectF(134, 132, 32, 38), 6);
    p.fillPath(lock, Gold(QPointF(134, 132), QPointF(166, 170)));
    p.strokePath(lock, QPen(QColor(0x5A, 0x3A, 0x08), 2));
    QPainterPath key;
    key.addEllipse(QPointF(150, 146), 4, 4);
    key.addRect(QRectF(148, 148, 4, 12));
    p.fillPath(key, QColor(0x3A, 0x20, 0x06));
    for (QPointF s : {QPointF(60, 60), QPointF(250, 50), QPointF(150, 24), QPointF(270, 130)})
        p.fillPath(Star(s, 4, 14, 3), QColor(255, 252, 230, 230));
    p.end();
    return img;
}

QImage PotCoins() {
    const int w = 170, h = 100;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    Rng rng("PotCoins");
    QPainterPath floor;
    floor.addEllipse(QPointF(w / 2.0, h - 18), 70, 12);
    DropShadow(p, floor, QPointF(0, 2), 8, QColor(0, 0, 0, 150));
    // A heap: rows of flattened coins, widest at the bottom.
    const int rows[] = {6, 5, 4, 2};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < rows[r]; ++k) {
            // Each row is centred, with 22 units between coins and a small random shift that
            // breaks up the regular pattern. The row of six spans -55 to 55 around the middle
            // before that shift. Higher rows are painted later and overlap the ones below.
            qreal x = w / 2.0 + (k - (rows[r] - 1) / 2.0) * 22 + rng.Range(-3, 3);
            qreal y = h - 24 - r * 14 + rng.Range(-2, 2);
            p.save();
            p.translate(x, y);
            p.scale(1.0, 0.5);
            QPainterPath edge;
            // The offset is given before the vertical squash, so 8 here becomes 4 on the picture,
            // the visible thickness of the coin.
            edge.addEllipse(QPointF(0, 8), 16, 16);
            p.fillPath(edge, QColor(0x8A, 0x5E, 0x12));
            DrawCoin(p, QPointF(0, 0), 16);
            p.restore();
        }
    for (int k = 0; k < 3; ++k) {
        p.save();
        p.translate(w / 2.0 + (k - 1) * 40, h - 72 + std::abs(k - 1) * 10);
        p.rotate((k - 1) * 20);
        // Applied to the coin before the rotation, so each coin is narrowed along its own axis and
        // then tilted by -20, 0 or 20 degrees.
        p.scale(0.7, 1.0);
        DrawCoin(p, QPointF(0, 0), 15);
        p.restore();
    }
    p.end();
    return img;
}

// Draws an empty pill-shaped box, with a coin at its left end if asked for.
QImage AmountBox(int w, int h, bool withCoin) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    // Leaves 3 units free above and 5 below, the larger gap making room for the shadow that falls
    // downwards.
    QRectF r(3, 3, w - 6, h - 8);
    QPainterPath pill = RoundRect(r, r.height() / 2);
    DropShadow(p, pill, QPointF(0, 3), 5, QColor(0, 0, 0, 160));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x2A, 0x16, 0x1A, 235));
    g.setColorAt(1, QColor(0x0C, 0x06, 0x08, 235));
    p.fillPath(pill, g);
    Gloss(p, pill, 0.12);
    p.strokePath(pill, QPen(Gold(r.topLeft(), r.bottomRight()), 2.6));
    if (withCoin) {
        // The coin keeps 5 units from the top and bottom of the pill. A 72-high box has a 64-high
        // pill, so the radius is 27 and the centre lies at x = 36. The height must exceed 18 for
        // the radius to be positive.
        qreal cr = r.height() / 2 - 5;
        DrawCoin(p, QPointF(r.left() + cr + 6, r.center().y()), cr);
    }
    p.end();
    return img;
}

QImage WinnerRay() {
    const int s = 512;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    for (int k = 0; k < 24; ++k) {
        p.save();
        p.translate(c);
        p.rotate(k * 15.0);
        QPainterPath ray;
        ray.moveTo(0, 0);
        // Wide and narrow rays alternate every 15 degrees. At the outer end they cover about 11.6
        // and 6.3 degrees, which leaves a gap of roughly 6 degrees between neighbours.
        qreal half = k % 2 ? 14 : 26;
        ray.lineTo(-half, -s / 2.0);
        ray.lineTo(half, -s / 2.0);
        ray.closeSubpath();
        // The gradient is set in the rotated coordinates, so it runs along each ray. It reaches
        // full transparency at the ray's outer end, which hides the straight cut there.
        QLinearGradient g(0, 0, 0, -s / 2.0);
        g.setColorAt(0, QColor(255, 236, 150, k % 2 ? 150 : 210));
        g.setColorAt(1, QColor(255, 200, 80, 0));
        p.fillPath(ray, g);
        p.restore();
    }
    // Painted last, so that it softens the point where the 24 tips meet.
    QRadialGradient glow(c, s * 0.3);
    glow.setColorAt(0, QColor(255, 250, 220, 230));
    glow.setColorAt(1, QColor(255, 210, 100, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, s * 0.3, s * 0.3);
    p.end();
    return img;
}

QImage WinnerShine() {
    const int s = 256;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    // The radius is half the canvas and the last stop is fully transparent, so the light fades out
    // before the picture's border and shows no square edge.
    QRadialGradient g(c, s / 2.0);
    g.setColorAt(0, QColor(255, 255, 240, 240));
    g.setColorAt(0.25, QColor(255, 230, 150, 160));
    g.setColorAt(1, QColor(255, 200, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, s / 2.0, s / 2.0);
    p.fillPath(Star(c, 4, s * 0.48, s * 0.04), QColor(255, 255, 255, 200));
    p.end();
    return img;
}

QImage WinnerStar() {
    const int s = 128;
    QImage img = Canvas(s, s);
    QPainter p(&img);
    Smooth(p);
    QPointF c(s / 2.0, s / 2.0);
    QPainterPath star = Star(c, 4, s * 0.46, s * 0.1);
    // The glow has to come before the star's own fill, or it would tint the star.
    Glow(p, star, 10, QColor(255, 220, 120, 200));
    QRadialGradient g(c, s * 0.46);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.5, QColor(255, 240, 170));
    g.setColorAt(1, QColor(255, 196, 60));
    p.fillPath(star, g);
    p.fillPath(Star(c, 4, s * 0.22, s * 0.05, -45), QColor(255, 255, 255, 180));
    p.end();
    return img;
}

// Places every point as a fraction of r, so the crown takes whatever size the caller gives it. The
// pearls on the outer tips stick out past r: for 180 by 130 they start 3.6 - 9.1 = -5.5 from the
// left edge. Callers need to leave a margin at the sides.
void DrawCrown(QPainter& p, const QRectF& r) {
    QPainterPath crown;
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    crown.moveTo(x + w * 0.1, y + h * 0.82);
    crown.lineTo(x + w * 0.02, y + h * 0.25);
    crown.lineTo(x + w * 0.3, y + h * 0.52);
    crown.lineTo(x + w * 0.5, y + h * 0.08);
    crown.lineTo(x + w * 0.7, y + h * 0.52);
    crown.lineTo(x + w * 0.98, y + h * 0.25);
    crown.lineTo(x + w * 0.9, y + h * 0.82);
    crown.closeSubpath();
    DropShadow(p, crown, QPointF(0, 4), 6, QColor(0, 0, 0, 160));
    p.fillPath(crown, Gold(r.topLeft(), r.bottomRight()));
    p.strokePath(crown, QPen(QColor(0x6E, 0x46, 0x0E), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Covers the crown's lower edge at 0.82 of the height, since the band runs from 0.76 to 0.94.
    // Its middle, 0.85, is where the gems sit.
    QPainterPath band = RoundRect(QRectF(x + w * 0.08, y + h * 0.76, w * 0.84, h * 0.18), h * 0.05);
    p.fillPath(band, Gold(QPointF(x, y + h * 0.76), QPointF(x, y + h)));
    p.strokePath(band, QPen(QColor(0x6E, 0x46, 0x0E), 1.6));
    const QColor gems[] = {QColor(0xD3, 0x1B, 0x3A), QColor(0x1E, 0x88, 0xE5), QColor(0x2E, 0xB0, 0x5A)};
    for (int i = 0; i < 5; ++i) {
        QPointF gc(x + w * (0.2 + i * 0.15), y + h * 0.85);
        QPainterPath gem;
        gem.addEllipse(gc, h * 0.05, h * 0.05);
        p.fillPath(gem, gems[i % 3]);
        p.fillPath(Star(gc - QPointF(h * 0.015, h * 0.015), 4, h * 0.025, h * 0.008), Qt::white);
    }
    // These points repeat the three tips of the outline above and must change together with them.
    for (QPointF tip : {QPointF(x + w * 0.02, y + h * 0.25), QPointF(x + w * 0.5, y + h * 0.08),
                        QPointF(x + w * 0.98, y + h * 0.25)}) {
        QPainterPath pearl;
        pearl.addEllipse(tip, h * 0.07, h * 0.07);
        QRadialGradient pg(tip - QPointF(h * 0.02, h * 0.02), h * 0.08);
        pg.setColorAt(0, Qt::white);
        pg.setColorAt(1, QColor(0xD8, 0xD0, 0xC0));
        p.fillPath(pearl, pg);
    }
}

QImage Crown() {
    QImage img = Canvas(200, 150);
    QPainter p(&img);
    Smooth(p);
    DrawCrown(p, QRectF(14, 10, 172, 124));
    p.end();
    return img;
}

QImage WinnerBadge() {
    const int w = 520, h = 340;
    QImage img = Canvas(w, h);
    QPainter p(&img);
    Smooth(p);
    const QPointF c(w / 2.0, 150);
    // Laurel branches.
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 9; ++k) {
            // The angle goes from 200 down to 64 degrees in steps of 17, and side mirrors the
            // leaf's x position about the centre. The first leaf for side 1 starts near (401,
            // 228), the last near (194, 91).
            qreal a = (200 - k * 17) * M_PI / 180.0;
            QPointF at(c.x() + side * std::cos(a) * -150, c.y() + std::sin(a) * -110 + 40);
            p.save();
            p.translate(at);
            p.rotate(side * (k * 17 - 110));
            QPainterPath leaf;
            leaf.moveTo(0, 0);
            leaf.cubicTo(10, -8, 26, -8, 34, 0);
            leaf.cubicTo(26, 8, 10, 8, 0, 0);
            p.fillPath(leaf, Gold(QPointF(0, -8), QPointF(34, 8)));
            p.strokePath(leaf, QPen(QColor(0x6E, 0x46, 0x0E), 1.2));
            p.restore();
        }
    DrawCrown(p, QRectF(c.x() - 90, 40, 180, 130));
    // Ribbon with the title.
    QPainterPath ribbon;
    ribbon.moveTo(70, 200);
    ribbon.cubicTo(200, 180, 320, 180, 450, 200);
    ribbon.lineTo(440, 270);
    ribbon.cubicTo(320, 252, 200, 252, 80, 270);
    ribbon.closeSubpath();
    // The ribbon comes after the laurel and covers the start of the lowest leaves.
    DropShadow(p, ribbon, QPointF(0, 6), 8, QColor(0, 0, 0, 170));
    QLinearGradient rg(0, 190, 0, 270);
    rg.setColorAt(0, QColor(0xE0, 0x2A, 0x40));
    rg.setColorAt(1, QColor(0x86, 0x0E, 0x20));
    p.fillPath(ribbon, rg);
    p.strokePath(ribbon, QPen(Gold(QPointF(70, 190), QPointF(450, 270)), 4));
    QFont f = MakeFont(Fonts().display, 62, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    FancyText(p, "WINNER", f, QPointF(c.x(), 228), QBrush(Gold(QPointF(0, 200), QPointF(0, 258))),
              QColor(0x4A, 0x06, 0x12), 6, false);
    for (QPointF s :
         {QPointF(80, 80), QPointF(440, 70), QPointF(470, 170), QPointF(50, 180), QPointF(260, 20)})
        p.fillPath(Star(s, 4, 16, 3.5), QColor(255, 250, 220, 230));
    p.end();
    return img;
}

QImage DealerMarker() {
    QImage img = Canvas(60, 60);
    QPainter p(&img);
    Smooth(p);
    QPainterPath disc;
    disc.addEllipse(QPointF(30, 29), 25, 25);
    DropShadow(p, disc, QPointF(0, 2), 4, QColor(0, 0, 0, 150));
    // Reuses the chip face for its rim, inserts and gold ring. Its star is hidden by the disc
    // painted next.
    DrawChipFace(p, QPointF(30, 29), 25, QColor(0xF2, 0xEE, 0xE4), 4);
    QPainterPath centre;
    // Radius 13 is large enough to cover the star, which reaches 7.5, yet small enough to leave
    // the gold ring at 13.75 visible.
    centre.addEllipse(QPointF(30, 29), 13, 13);
    p.fillPath(centre, QColor(0xFB, 0xF8, 0xF0));
    p.fillPath(TextPath("D", MakeFont(Fonts().serifBold, 20, QFont::Black), QPointF(30, 29)),
               QColor(0x1A, 0x1A, 0x22));
    p.end();
    return img;
}

}  // namespace

// Registers the pictures without drawing them. The names gathered on the way go into lists, so
// list order equals number order.
void AddChips(Catalog& c) {
    QStringList chips, stacks;
    for (int n = 1; n <= kChipCount; ++n) {
        chips << QString("Chip%1").arg(n);
        // Names count from 1 and Chip from 0. The lambda runs after the loop has moved on, so n
        // has to be captured by value.
        c.Sprite(QString("Chip%1").arg(n), "chip", [n] { return Chip(n - 1); });
    }
    // The upper bound must match the number of rows in ChipStack's table.
    for (int i = 1; i <= 8; ++i) {
        stacks << QString("ChipStack%1").arg(i);
        c.Sprite(QString("ChipStack%1").arg(i), "chip", [i] { return ChipStack(i - 1); });
    }
    c.List("playerChipSpriteList", chips);
    c.List("chipsStackSpriteList", stacks);
    c.Sprite("Coin", "chip", Coin);
    c.Sprite("PotCoins", "chip", PotCoins);
    QStringList packs;
    for (int n = 1; n <= 6; ++n) {
        packs << QString("ChipPack%1").arg(n);
        c.Sprite(packs.back(), "chip", [n] { return ChipPack(n - 1); });
    }
    c.List("chipPackSpriteList", packs);
    c.Sprite("RewardChest", "chip", RewardChest);
    QStringList spin;
    for (int f = 0; f < 8; ++f) {
        spin << QString("CoinSpin_%1").arg(f);
        // Both the loop bound and the frame count passed here must be 8. With a different count
        // the frames would no longer divide the half turn evenly.
        c.Sprite(spin.back(), "chip", [f] { return CoinSpin(f, 8); });
    }
    c.List("coinSpinFrames", spin);
    c.Sprite("PotBox", "chip", [] { return AmountBox(280, 72, true); });
    c.Sprite("BetBox", "chip", [] { return AmountBox(170, 52, false); });
    c.Sprite("WinnerAmountBox", "chip", [] { return AmountBox(220, 60, true); });
    c.Sprite("WinnerRay", "winner", WinnerRay);
    c.Sprite("WinnerShine", "winner", WinnerShine);
    c.Sprite("WinnerStar", "winner", WinnerStar);
    c.Sprite("Crown", "winner", Crown);
    c.Sprite("WinnerBadge", "winner", WinnerBadge);
    c.Sprite("DealerMarker", "seat", DealerMarker);
    // Each role points to a sprite by its name, so renaming a sprite above means changing it here
    // too.
    c.Role("winnerImg", "WinnerBadge");
    c.Role("userBorderRayImg", "WinnerRay");
    c.Role("userBorderShiningImg", "WinnerShine");
    c.Role("potAmountBarCoinsStack", "PotCoins");
    c.Role("dealerImage", "DealerMarker");
    c.Role("WinningCoinsRain", "Coin");
}

}  // namespace mirvo::assetgen
