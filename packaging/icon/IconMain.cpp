// mirvo-icongen OUTPUT_DIR NAME: draws the program's icon into OUTPUT_DIR/<n>x<n>/apps/NAME.png for the usual
// sizes of the icon theme. Each size is painted from the shapes, not scaled from another, so small sizes stay
// sharp: a chip with a fan of three cards, fewer details below 32 pixels.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

void DrawCard(QPainter& p, double s, double angle, const QColor& pip, bool detailed) {
    p.save();
    p.translate(0.5 * s, 0.62 * s);
    p.rotate(angle);
    const QRectF card(-0.17 * s, -0.40 * s, 0.34 * s, 0.46 * s);
    QPainterPath path;
    path.addRoundedRect(card, 0.045 * s, 0.045 * s);
    p.setPen(QPen(QColor(40, 30, 20, 150), std::max(1.0, 0.012 * s)));
    p.setBrush(QColor(252, 248, 238));
    p.drawPath(path);
    // The pip: a diamond, the suit shape that reads at every size.
    const QPointF c = card.center() + QPointF(0, -0.02 * s);
    const double r = detailed ? 0.085 * s : 0.11 * s;
    QPainterPath diamond;
    diamond.moveTo(c + QPointF(0, -r * 1.3));
    diamond.lineTo(c + QPointF(r, 0));
    diamond.lineTo(c + QPointF(0, r * 1.3));
    diamond.lineTo(c + QPointF(-r, 0));
    diamond.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(pip);
    p.drawPath(diamond);
    p.restore();
}

QImage DrawIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const bool detailed = size >= 32;
    const QPointF centre(0.5 * s, 0.5 * s);
    const double outer = 0.48 * s;

    // The chip: a red disc with a gold ring and, when there is room, white edge marks.
    QRadialGradient red(centre, outer);
    red.setColorAt(0.0, QColor(214, 44, 52));
    red.setColorAt(1.0, QColor(140, 18, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawEllipse(centre, outer, outer);
    if (detailed) {
        p.setBrush(QColor(250, 246, 236));
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(centre);
            p.rotate(i * 45.0);
            p.drawRoundedRect(QRectF(-0.05 * s, -outer, 0.10 * s, 0.09 * s), 0.015 * s, 0.015 * s);
            p.restore();
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(236, 190, 72), std::max(1.0, (detailed ? 0.03 : 0.05) * s)));
    p.drawEllipse(centre, 0.36 * s, 0.36 * s);

    // Three cards fanned over the chip; one at the smallest sizes.
    if (detailed) {
        DrawCard(p, s, -22, QColor(30, 30, 36), detailed);
        DrawCard(p, s, 22, QColor(30, 30, 36), detailed);
    }
    DrawCard(p, s, 0, QColor(200, 24, 36), detailed);
    p.end();
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirvo-icongen OUTPUT_DIR NAME\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : kSizes) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
            return 1;
        }
        const QString file = dir + "/" + name + ".png";
        if (!DrawIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
