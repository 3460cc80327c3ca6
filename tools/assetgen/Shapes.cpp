/*
 * Builds the outline of a card suit as a vector path that callers scale, move and fill themselves.
 * The coordinates stay within half a unit of the origin and y grows downwards, so a scale of 26
 * gives a symbol about 26 pixels high. Three suits are traced as one closed curve, while the club
 * is assembled from circles and a stem.
 */
#include "Shapes.h"

namespace mirvo::assetgen {

QPainterPath SuitPath(int suit) {
    QPainterPath p;
    switch (suit) {
        case 1: {  // heart
            p.moveTo(0, 0.47);
            p.cubicTo(-0.2, 0.3, -0.5, 0.1, -0.5, -0.17);
            p.cubicTo(-0.5, -0.37, -0.36, -0.48, -0.23, -0.48);
            p.cubicTo(-0.1, -0.48, -0.03, -0.39, 0, -0.28);
            p.cubicTo(0.03, -0.39, 0.1, -0.48, 0.23, -0.48);
            p.cubicTo(0.36, -0.48, 0.5, -0.37, 0.5, -0.17);
            p.cubicTo(0.5, 0.1, 0.2, 0.3, 0, 0.47);
            p.closeSubpath();
            break;
        }
        case 3: {  // diamond
            p.moveTo(0, -0.5);
            p.quadTo(0.16, -0.2, 0.4, 0);
            p.quadTo(0.16, 0.2, 0, 0.5);
            p.quadTo(-0.16, 0.2, -0.4, 0);
            p.quadTo(-0.16, -0.2, 0, -0.5);
            p.closeSubpath();
            break;
        }
        case 2: {  // club
            // The circles overlap, and the default odd-even rule would leave holes where two of
            // them cross.
            p.setFillRule(Qt::WindingFill);
            p.addEllipse(QPointF(0, -0.25), 0.22, 0.22);
            p.addEllipse(QPointF(-0.25, 0.09), 0.22, 0.22);
            p.addEllipse(QPointF(0.25, 0.09), 0.22, 0.22);
            p.addEllipse(QPointF(0, 0.02), 0.13, 0.13);
            QPainterPath stem;
            stem.moveTo(-0.05, 0.05);
            stem.cubicTo(-0.05, 0.28, -0.12, 0.42, -0.22, 0.5);
            stem.lineTo(0.22, 0.5);
            stem.cubicTo(0.12, 0.42, 0.05, 0.28, 0.05, 0.05);
            stem.closeSubpath();
            p.addPath(stem);
            // Merges the overlapping pieces, so that stroking the path draws no edges inside the
            // symbol.
            p = p.simplified();
            break;
        }
        // Suit 0 lands here, and so does any value other than 1, 2 or 3.
        default: {  // spade
            p.moveTo(0, -0.5);
            p.cubicTo(0.2, -0.3, 0.5, -0.12, 0.5, 0.1);
            p.cubicTo(0.5, 0.27, 0.38, 0.36, 0.25, 0.36);
            p.cubicTo(0.14, 0.36, 0.07, 0.31, 0.04, 0.24);
            p.cubicTo(0.06, 0.36, 0.12, 0.44, 0.22, 0.5);
            p.lineTo(-0.22, 0.5);
            p.cubicTo(-0.12, 0.44, -0.06, 0.36, -0.04, 0.24);
            p.cubicTo(-0.07, 0.31, -0.14, 0.36, -0.25, 0.36);
            p.cubicTo(-0.38, 0.36, -0.5, 0.27, -0.5, 0.1);
            p.cubicTo(-0.5, -0.12, -0.2, -0.3, 0, -0.5);
            p.closeSubpath();
            break;
        }
    }
    return p;
}

}  // namespace mirvo::assetgen
