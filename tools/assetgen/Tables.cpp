// Table felts, the lobby and splash backgrounds and the wordmark.

#include "Art.h"
#include "Catalog.h"
#include "Shapes.h"

#include <cmath>

namespace mirvo::assetgen {

namespace {

// Pixel size of the tables and backgrounds. Many positions below are plain numbers chosen for it,
// so changing it alone would not rescale the pictures.
constexpr int kW = 1280, kH = 720;

struct TableTheme {
    QColor felt;  // centre of the felt
    QColor room;  // wall behind the table
    QColor rim;   // leather rim
};

const TableTheme kThemes[] = {
    {QColor(0x22, 0x8B, 0x4E), QColor(0x2A, 0x10, 0x12),
     QColor(0x3A, 0x1C, 0x10)},  // emerald felt, maroon room
    {QColor(0x9E, 0x1F, 0x33), QColor(0x14, 0x10, 0x24),
     QColor(0x24, 0x14, 0x10)},  // maroon felt, night room
    {QColor(0x1F, 0x5C, 0xA8), QColor(0x0E, 0x14, 0x22), QColor(0x1C, 0x1A, 0x22)},  // royal blue felt
    {QColor(0x6A, 0x2F, 0x9A), QColor(0x12, 0x0A, 0x16), QColor(0x2A, 0x16, 0x0C)},  // amethyst felt
};
// Must equal the number of rows in kThemes: TableImage uses it to wrap its index, and AddTables
// uses it to decide how many tables to register.
constexpr int kThemeCount = 4;

// Faint repeating ornament over a wall.
void Damask(QPainter& p, const QRectF& r, const QColor& ink, int step) {
    // The loops run one step past the far edges so that the border has no gap. Odd rows start half
    // a step in, 36 pixels for a step of 72, which gives a staggered pattern.
    for (int y = 0; y < r.height() + step; y += step)
        for (int x = ((y / step) % 2) * step / 2; x < r.width() + step; x += step) {
            QPointF c(r.left() + x, r.top() + y);
            QPainterPath m;
            // One petal turned in quarter steps makes a four-leaved flower around c.
            for (int k = 0; k < 4; ++k) {
                QTransform t;
                t.translate(c.x(), c.y());
                t.rotate(k * 90);
                QPainterPath petal;
                petal.moveTo(0, 0);
                petal.cubicTo(step * 0.12, -step * 0.1, step * 0.12, -step * 0.3, 0, -step * 0.36);
                petal.cubicTo(-step * 0.12, -step * 0.3, -step * 0.12, -step * 0.1, 0, 0);
                m.addPath(t.map(petal));
            }
            m.addEllipse(c, step * 0.05, step * 0.05);
            p.fillPath(m, ink);
        }
}

// Paints the wall as a glow above the middle that darkens outwards, then the ornament, then grain.
// The painter is ended before AddNoise because the image must not be altered while a painter is
// active on it. The seed gets its own suffix, so the wall and the felt have separate noise.
QImage Room(const QColor& base, const QString& seed) {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    QRadialGradient g(QPointF(kW / 2.0, kH * 0.35), kW * 0.75);
    g.setColorAt(0, Mix(Shade(base, 1.6), QColor(0x8A, 0x5A, 0x2A), 0.25));
    g.setColorAt(0.6, base);
    g.setColorAt(1, Shade(base, 0.45));
    p.fillRect(img.rect(), g);
    Damask(p, QRectF(0, 0, kW, kH), WithAlpha(Shade(base, 2.6), 13), 72);
    p.end();
    Rng rng(seed + "/room");
    AddNoise(img, rng, 7);
    return img;
}

// Paints from back to front: room, shadow, rim, trims, felt, printed marks, lamp light, vignettes.
// Reordering the steps changes what covers what. n counts from 1 and must not be lower, since n -
// 1 is the index; n = 5 would wrap to the first theme.
QImage TableImage(int n) {
    const TableTheme& th = kThemes[(n - 1) % kThemeCount];
    const QString seed = QString("Table%1").arg(n);
    QImage img = Room(th.room, seed);
    QPainter p(&img);
    Smooth(p);

    const QPointF c(kW / 2.0, 392);
    // The table spans x 48 to 1232 and y 110 to 674, so it fits the canvas with room for its
    // shadow.
    const qreal rx = 592, ry = 282, rim = 44;
    QPainterPath outer;
    outer.addEllipse(c, rx, ry);
    DropShadow(p, outer, QPointF(0, 22), 36, QColor(0, 0, 0, 210));

    // Leather rim with a highlight along the top.
    QRadialGradient rimG(c - QPointF(0, 120), rx * 1.05);
    rimG.setColorAt(0.0, Mix(Shade(th.rim, 1.9), QColor(0x9A, 0x6A, 0x3A), 0.4));
    rimG.setColorAt(0.7, th.rim);
    rimG.setColorAt(1.0, Shade(th.rim, 0.5));
    p.fillPath(outer, rimG);
    QPainterPath sheen;
    sheen.addEllipse(c - QPointF(0, 10), rx - 6, ry - 6);
    QLinearGradient sheenG(0, c.y() - ry, 0, c.y());
    sheenG.setColorAt(0, QColor(255, 240, 210, 34));
    sheenG.setColorAt(1, QColor(255, 255, 255, 0));
    p.save();
    // The sheen is shifted up by 10 but is only 6 smaller, so its top would stick out 4 pixels
    // above the rim without the clip.
    p.setClipPath(outer);
    p.fillPath(sheen, sheenG);
    p.restore();
    // Stitching along the rim.
    p.setBrush(Qt::NoBrush);
    QPen stitch(QColor(0xE9, 0xD6, 0xA8, 120), 1.6, Qt::CustomDashLine, Qt::RoundCap);
    // Dash lengths are multiples of the pen width: 3 and 4 at 1.6 pixels mean 4.8 on and 6.4 off,
    // before the round caps lengthen each stitch.
    stitch.setDashPattern({3, 4});
    p.setPen(stitch);
    p.drawEllipse(c, rx - rim / 2, ry - rim / 2);
    // Gold trims: thin outer edge, broad inner band.
    p.setPen(QPen(Gold(c - QPointF(rx, ry), c + QPointF(rx, ry)), 3));
    // Inset by half the pen width, so the line's outer edge lies on the edge of the rim.
    p.drawEllipse(c, rx - 1.5, ry - 1.5);
    QPainterPath band;
    band.addEllipse(c, rx - rim + 3, ry - rim + 3);
    band.addEllipse(c, rx - rim - 6, ry - rim - 6);
    // With two nested ellipses, odd-even filling paints only the ring between them, 9 pixels wide.
    // Its inner edge has the same radii as the felt, 542 by 232, so cloth and band meet without a
    // gap.
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, Gold(c - QPointF(rx * 0.6, ry), c + QPointF(rx * 0.6, ry)));

    // Felt on its own layer so the noise stays on the cloth.
    const qreal fx = rx - rim - 6, fy = ry - rim - 6;
    QPainterPath felt;
    felt.addEllipse(c, fx, fy);
    // The inner block makes sure that fp is destroyed, and so has finished painting, before
    // AddNoise changes the cloth.
    QImage cloth = Canvas(kW, kH);
    {
        QPainter fp(&cloth);
        Smooth(fp);
        fp.setClipPath(felt);
        fp.save();
        fp.translate(c);
        // Squashes the round gradient into the table's oval. In these units the felt is a circle
        // of radius fx, which is why the rectangle filled below is a square.
        fp.scale(1.0, fy / fx);
        QRadialGradient fg(QPointF(0, -fx * 0.12), fx);
        fg.setColorAt(0.0, Shade(th.felt, 1.18));
        fg.setColorAt(0.55, th.felt);
        fg.setColorAt(0.9, Shade(th.felt, 0.62));
        fg.setColorAt(1.0, Shade(th.felt, 0.45));
        fp.fillRect(QRectF(-fx, -fx, 2 * fx, 2 * fx), fg);
        fp.restore();
    }
    Rng rng(seed + "/felt");
    AddNoise(cloth, rng, 10);
    p.drawImage(0, 0, cloth);

    // Printed ring and suits on the cloth (no wordmark: the seats' status tags sit where it would).
    QColor ink = Shade(th.felt, 1.45);
    QPen ring(WithAlpha(QColor(0xF0, 0xD0, 0x80), 90), 2.0, Qt::CustomDashLine);
    ring.setDashPattern({10, 6});
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, fx - 34, fy - 30);
    p.setPen(QPen(WithAlpha(QColor(0xF0, 0xD0, 0x80), 50), 1.2));
    p.drawEllipse(c, fx - 42, fy - 38);
    for (int s = 0; s < 4; ++s) {
        QTransform t;
        // The four suits sit at -96, -32, 32 and 96 from the middle, which centres the row. The
        // unit-sized symbol is scaled first and then moved, although the calls stand in the
        // opposite order.
        t.translate(c.x() - 96 + s * 64, c.y() + 150);
        t.scale(26, 26);
        p.fillPath(t.map(SuitPath(s)), WithAlpha(ink, 70));
    }
    // Card and pot marks in the middle.
    p.setPen(QPen(WithAlpha(QColor(0xF0, 0xD0, 0x80), 70), 1.6));
    p.drawRoundedRect(QRectF(c.x() - 170, c.y() - 112, 340, 140), 22, 22);
    // Inner vignette of the felt, and the warm pool of an overhead lamp.
    p.save();
    // Keeps the lamp light and the first vignette on the cloth. The matching restore must come
    // before the room vignette, or that would be clipped to the felt as well.
    p.setClipPath(felt);
    {
        p.save();
        p.translate(c - QPointF(0, 40));
        p.scale(1.0, 0.55);
        QRadialGradient lamp(QPointF(0, 0), 520);
        lamp.setColorAt(0, QColor(255, 240, 200, 34));
        lamp.setColorAt(0.6, QColor(255, 240, 200, 10));
        lamp.setColorAt(1, QColor(255, 240, 200, 0));
        // Screen mode can only lighten, so the lamp does not cover the print beneath it. The mode
        // is undone by the restore at the end of this block.
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.fillRect(QRectF(-560, -560, 1120, 1120), lamp);
        p.restore();
    }
    Vignette(p, QRectF(c.x() - fx, c.y() - fy, 2 * fx, 2 * fy), 0.35);
    p.restore();
    // Room vignette over everything outside the table.
    Vignette(p, QRectF(0, 0, kW, kH), 0.7);
    p.end();
    return img;
}

// Renders the whole table again and shrinks it to exactly a quarter in both directions, so
// ignoring the aspect ratio distorts nothing.
QImage Thumb(int n) {
    QImage full = TableImage(n);
    QImage t = full.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&t);
    Smooth(p);
    p.setPen(QPen(Gold(QPointF(0, 0), QPointF(320, 180)), 4));
    p.setBrush(Qt::NoBrush);
    // The frame is inset by half its 4-pixel pen, so it reaches the picture's edge. Its outer
    // radius, 14 + 2, matches the 16 used for the clip below.
    p.drawRoundedRect(QRectF(2, 2, 316, 176), 14, 14);
    p.end();
    // Round the corners.
    QImage out = Canvas(320, 180);
    QPainter q(&out);
    Smooth(q);
    // The corners stay transparent because the thumbnail is drawn through this clip onto a fresh
    // canvas.
    q.setClipPath(RoundRect(QRectF(0, 0, 320, 180), 16));
    q.drawImage(0, 0, t);
    q.end();
    return out;
}

// Scatters soft discs that keep two thirds of their strength out to 80% of the radius and then
// fade, which reads as blurred lights. The painter's pen and brush are left changed, so callers
// set their own afterwards.
void Bokeh(QPainter& p, Rng& rng, int count, const QColor& tint) {
    for (int i = 0; i < count; ++i) {
        QPointF c(rng.Range(0, kW), rng.Range(0, kH));
        qreal r = rng.Range(6, 40);
        QRadialGradient g(c, r);
        int a = static_cast<int>(rng.Range(14, 46));
        g.setColorAt(0, WithAlpha(tint, a));
        g.setColorAt(0.8, WithAlpha(tint, a * 2 / 3));
        g.setColorAt(1, WithAlpha(tint, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

// Each ray is a wedge about 5.7 degrees wide that fades to nothing at its far end. With 36 rays
// the spacing is 10 degrees and with 48 it is 7.5, so gaps remain; from 63 rays on they would
// overlap.
void Rays(QPainter& p, QPointF c, int count, qreal len, const QColor& col) {
    for (int k = 0; k < count; ++k) {
        p.save();
        p.translate(c);
        p.rotate(k * 360.0 / count);
        QPainterPath ray;
        ray.moveTo(0, 0);
        ray.lineTo(-len * 0.05, -len);
        ray.lineTo(len * 0.05, -len);
        ray.closeSubpath();
        QLinearGradient g(0, 0, 0, -len);
        g.setColorAt(0, col);
        g.setColorAt(1, WithAlpha(col, 0));
        p.fillPath(ray, g);
        p.restore();
    }
}

QImage Lobby() {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    QRadialGradient g(QPointF(kW / 2.0, kH * 0.3), kW * 0.8);
    g.setColorAt(0, QColor(0x9B, 0x1B, 0x3A));
    g.setColorAt(0.45, QColor(0x5A, 0x0C, 0x2A));
    g.setColorAt(1, QColor(0x1A, 0x05, 0x18));
    p.fillRect(img.rect(), g);
    Rays(p, QPointF(kW / 2.0, kH * 0.28), 36, 900, QColor(255, 214, 120, 8));
    Damask(p, QRectF(0, 0, kW, kH), QColor(255, 200, 120, 9), 96);
    // A large, faint mandala behind the lobby's buttons.
    const QPointF mc(kW / 2.0, kH * 0.42);
    // Ring 1 has 12 petals and ring 7 has 36, so the spacing along the circle stays similar as the
    // rings grow. The alpha falls from 20 to 8 towards the outside.
    for (int ring = 1; ring <= 7; ++ring) {
        const int petals = 8 + ring * 4;
        const qreal rr = ring * 52.0;
        for (int k = 0; k < petals; ++k) {
            p.save();
            p.translate(mc);
            p.rotate(k * 360.0 / petals + ring * 9);
            QPainterPath petal;
            // Petals point outwards from 24 pixels inside the ring's radius to 26 outside it.
            // Rings are 52 apart, so neighbours almost touch.
            petal.moveTo(0, -rr + 24);
            petal.cubicTo(15, -rr + 8, 10, -rr - 16, 0, -rr - 26);
            petal.cubicTo(-10, -rr - 16, -15, -rr + 8, 0, -rr + 24);
            p.strokePath(petal, QPen(QColor(255, 214, 130, 22 - ring * 2), 1.4));
            p.restore();
        }
    }
    // One generator feeds both the lights and the grain added at the end, so changing the number
    // of lights also changes the grain.
    Rng rng("LobbyBackground");
    Bokeh(p, rng, 45, QColor(0xFF, 0xC8, 0x6A));
    // Gold filigree band along the bottom edge.
    QLinearGradient band(0, kH - 120, 0, kH);
    band.setColorAt(0, QColor(0, 0, 0, 0));
    band.setColorAt(1, QColor(0, 0, 0, 150));
    p.fillRect(QRectF(0, kH - 120, kW, 120), band);
    p.setPen(QPen(Gold(QPointF(0, kH - 40), QPointF(kW, kH)), 2));
    p.drawLine(QPointF(0, kH - 36), QPointF(kW, kH - 36));
    // Gives 32 stars with a margin of 20 pixels at either end.
    for (int x = 20; x < kW; x += 40)
        p.fillPath(Star(QPointF(x, kH - 36), 4, 6, 2), QColor(0xF2, 0xCF, 0x74));
    Vignette(p, QRectF(0, 0, kW, kH), 0.75);
    p.end();
    AddNoise(img, rng, 6);
    return img;
}

// Hands back the card face unchanged; Splash does the scaling, tilt and shadow.
QImage FanCard(int suit, int rank) {
    QImage face = DrawCardFace(suit, rank);
    return face;
}

QImage Splash() {
    QImage img = Canvas(kW, kH);
    QPainter p(&img);
    Smooth(p);
    QRadialGradient g(QPointF(kW / 2.0, kH * 0.45), kW * 0.7);
    g.setColorAt(0, QColor(0x3A, 0x14, 0x4C));
    g.setColorAt(0.5, QColor(0x1A, 0x08, 0x2A));
    g.setColorAt(1, QColor(0x06, 0x02, 0x0C));
    p.fillRect(img.rect(), g);
    Rays(p, QPointF(kW / 2.0, kH * 0.42), 48, 900, QColor(255, 210, 110, 20));
    Rng rng("SplashBackground");
    Bokeh(p, rng, 40, QColor(0xB4, 0x8C, 0xFF));
    // Three cards fanned behind the wordmark.
    const int cards[3][2] = {{3, 13}, {0, 14}, {1, 12}};
    // Each pair is a suit and a rank. The cards are painted left to right, so the last one lies on
    // top.
    for (int i = 0; i < 3; ++i) {
        QImage card = FanCard(cards[i][0], cards[i][1]);
        p.save();
        // The order of these three calls makes the fan. The origin goes to a pivot, the axes turn
        // by -16, 0 or 16 degrees, and only then does the card move up 120 along the turned axis.
        // Turning after the move would spin each card on its own centre, with all three in one
        // spot.
        p.translate(kW / 2.0, kH * 0.44 + 40);
        p.rotate((i - 1) * 16.0);
        p.translate(0, -120);
        QPainterPath shape = RoundRect(QRectF(-90, -126, 180, 252), 13);
        DropShadow(p, shape, QPointF(6, 10), 16, QColor(0, 0, 0, 190));
        p.drawImage(QRectF(-90, -126, 180, 252), card);
        p.restore();
    }
    QImage logo = DrawLogo(820);
    // Drawn after the cards, so the wordmark covers their lower part.
    p.drawImage(QPointF((kW - logo.width()) / 2.0, kH * 0.5), logo);
    for (int i = 0; i < 26; ++i) {
        QPointF s(rng.Range(80, kW - 80), rng.Range(40, kH - 40));
        qreal r = rng.Range(4, 11);
        p.fillPath(Star(s, 4, r, r * 0.25), QColor(255, 240, 200, static_cast<int>(rng.Range(90, 220))));
    }
    Vignette(p, QRectF(0, 0, kW, kH), 0.8);
    p.end();
    AddNoise(img, rng, 5);
    return img;
}

}  // namespace

// Draws in a fixed design space of 900 by 340 units and scales the painter to fit, so the
// coordinates below hold for any width. A width of 820 gives a scale of about 0.911 and a height
// of 310.
QImage DrawLogo(int width) {
    const double s = width / 900.0;
    QImage img = Canvas(width, static_cast<int>(std::lround(340 * s)));
    QPainter p(&img);
    Smooth(p);
    p.scale(s, s);
    const QPointF c(450, 0);
    // Ribbon with the second line.
    QPainterPath ribbon;
    ribbon.moveTo(150, 222);
    ribbon.lineTo(750, 222);
    ribbon.cubicTo(760, 250, 760, 270, 750, 300);
    ribbon.lineTo(150, 300);
    ribbon.cubicTo(140, 270, 140, 250, 150, 222);
    QPainterPath tails;
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath tail;
        // side is -1 or 1 and mirrors the tail: on the right it runs from 750 to 820 with a notch
        // cut back to 796, on the left from 150 to 80 with the notch at 104.
        qreal x0 = 450 + side * 300, x1 = 450 + side * 370;
        tail.moveTo(x0, 236);
        tail.lineTo(x1, 236);
        tail.lineTo(x1 - side * 24, 272);
        tail.lineTo(x1, 310);
        tail.lineTo(x0, 310);
        tail.closeSubpath();
        tails.addPath(tail);
    }
    // Ribbon and tails are joined first to cast a single shadow; separate shadows would darken
    // each other where they overlap.
    DropShadow(p, ribbon.united(tails), QPointF(0, 6), 10, QColor(0, 0, 0, 170));
    QLinearGradient tg(0, 236, 0, 310);
    tg.setColorAt(0, QColor(0x8A, 0x10, 0x22));
    tg.setColorAt(1, QColor(0x4A, 0x06, 0x12));
    // Tails go first so that the ribbon hides their inner ends.
    p.fillPath(tails, tg);
    p.strokePath(tails, QPen(QColor(0xE8, 0xC0, 0x60), 3));
    QLinearGradient rg(0, 222, 0, 300);
    rg.setColorAt(0, QColor(0xD2, 0x24, 0x3C));
    rg.setColorAt(1, QColor(0x7E, 0x0C, 0x1E));
    p.fillPath(ribbon, rg);
    p.strokePath(ribbon, QPen(Gold(QPointF(150, 222), QPointF(750, 300)), 5));
    QFont sub = MakeFont(Fonts().serifBold, 50, QFont::Bold);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    FancyText(p, "TEEN PATTI", sub, QPointF(450, 262), QColor(0xFF, 0xF4, 0xD2), QColor(0x4A, 0x06, 0x12), 5,
              false);
    // Main word in polished gold.
    QFont big = MakeFont(Fonts().display, 168, QFont::Black);
    QPainterPath word = TextPath("Mirvo", big, c + QPointF(0, 124));
    Glow(p, word, 24, QColor(255, 200, 90, 150));
    DropShadow(p, word, QPointF(0, 8), 8, QColor(0, 0, 0, 200));
    // Strokes are centred on the outline and the later fill covers their inner half. That leaves 3
    // units of gold next to the letter and 4 of dark brown outside it, so the wide stroke has to
    // come before the narrow one.
    p.strokePath(word, QPen(QColor(0x3A, 0x1A, 0x04), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(word,
                 QPen(Gold(QPointF(0, 40), QPointF(0, 210)), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Brightness dips at 0.55 and rises again at 0.75, which imitates the reflected horizon on
    // polished metal.
    QLinearGradient wg(0, 40, 0, 200);
    wg.setColorAt(0.0, QColor(0xFF, 0xFA, 0xDC));
    wg.setColorAt(0.35, QColor(0xF7, 0xD2, 0x6A));
    wg.setColorAt(0.55, QColor(0xC0, 0x84, 0x22));
    wg.setColorAt(0.75, QColor(0xF2, 0xC6, 0x58));
    wg.setColorAt(1.0, QColor(0x9A, 0x62, 0x14));
    p.fillPath(word, wg);
    // A spade gem at each side.
    for (int side = -1; side <= 1; side += 2) {
        QTransform t;
        t.translate(450 + side * 330, 130);
        t.scale(54, 54);
        // The left side gets suit 0 and the right side suit 1. The path is mapped to design units
        // before filling, so its bounding box can place the gold gradient.
        QPainterPath gem = t.map(SuitPath(side < 0 ? 0 : 1));
        DropShadow(p, gem, QPointF(0, 3), 6, QColor(0, 0, 0, 160));
        p.fillPath(gem, Gold(gem.boundingRect().topLeft(), gem.boundingRect().bottomRight()));
        p.strokePath(gem, QPen(QColor(0x3A, 0x1A, 0x04), 2));
    }
    for (QPointF sp : {QPointF(300, 40), QPointF(620, 70), QPointF(700, 30)})
        p.fillPath(Star(sp, 4, 16, 3.5), QColor(255, 252, 230, 230));
    p.end();
    return img;
}

// Registers a picture and a thumbnail for each theme, then the two backgrounds and the logo. The
// lambdas copy n, because a reference to the loop variable would dangle if they ran after the
// loop. Only the full-size names go into the list.
void AddTables(Catalog& c) {
    QStringList tables;
    for (int n = 1; n <= kThemeCount; ++n) {
        tables << QString("Table%1").arg(n);
        c.Sprite(QString("Table%1").arg(n), "table", [n] { return TableImage(n); });
        c.Sprite(QString("Table%1_Thumb").arg(n), "table", [n] { return Thumb(n); });
    }
    c.List("tableSpriteList", tables);
    c.Sprite("LobbyBackground", "background", Lobby);
    c.Sprite("SplashBackground", "background", Splash);
    c.Sprite("Logo", "background", [] { return DrawLogo(900); });
    c.Role("imgForShare", "SplashBackground");
}

}  // namespace mirvo::assetgen
