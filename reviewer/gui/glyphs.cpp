/*
 * Paints the program's small pictures with QPainter, so no image files are loaded. The helpers
 * sheet, check and printer are the shared shapes that draw combines on a 16 by 16 grid; later
 * strokes cover earlier ones, so the order of calls matters. From one normal image drawnIcon
 * derives the disabled one, and icon keeps the finished pair in a cache owned by the application.
 * The two larger pictures reuse the same shapes at twice the scale and are drawn afresh on each
 * call.
 */
#include "glyphs.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <utility>

namespace talora::glyphs {
namespace {

constexpr int Size = 16;

// Callers place the rectangle on half units: a pen one unit wide is centred on the edge, so an
// edge at 0.5 fills the pixels from 0 to 1 and stays sharp under antialiasing. The rules start 3
// below the top and stop short of the bottom: from 0.5 to 13.5 they fall at 3.5, 6, 8.5 and 11.
void sheet(QPainter& p, QRectF r) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2.5) {
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    }
}

// The tick spans 7 by 6 units times scale, with at as its upper left corner. The pen thickens with
// it and its round ends reach one scale unit further out: at (2, 3) and scale 1.6 the stroke runs
// from 0.4 to 14.8 across.
void check(QPainter& p, QPointF at, qreal scale, const QColor& colour) {
    QPainterPath path;
    path.moveTo(at + QPointF(0, 3) * scale);
    path.lineTo(at + QPointF(2.5, 6) * scale);
    path.lineTo(at + QPointF(7, 0) * scale);
    p.setPen(QPen(colour, 2 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Heights are shares of the rectangle but side insets are fixed, so a narrow one loses paper width
// first. It returns with no pen set: whatever is drawn next must set its own.
void printer(QPainter& p, QRectF r) {
    // Paper coming out of the top, the body, the slot.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + 3, r.top(), r.width() - 7, r.height() * 0.45));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.45, r.width() - 1, r.height() * 0.4));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(r.left() + 3, r.top() + r.height() * 0.72, r.width() - 7, 1.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(QRectF(r.right() - 4, r.top() + r.height() * 0.52, 2, 2));
}

void draw(Glyph glyph, QPainter& p) {
    switch (glyph) {
    case Glyph::View: {
        sheet(p, QRectF(1.5, 0.5, 10, 13));
        p.setPen(QPen(QColor(0, 0, 160), 1.6));
        // An alpha of 200 lets the sheet's rules show faintly through the lens.
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(QPointF(9, 9), 3.6, 3.6);
        p.setPen(QPen(QColor(120, 60, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11.8, 11.8), QPointF(14.6, 14.6));
        break;
    }
    case Glyph::CorrectOne:
        printer(p, QRectF(0.5, 3.5, 15, 12));
        sheet(p, QRectF(3.5, 0.5, 8, 8));
        check(p, QPointF(4.5, 1), 0.9, QColor(220, 0, 0));
        break;
    case Glyph::CorrectAll:
        sheet(p, QRectF(0.5, 0.5, 9, 11));
        sheet(p, QRectF(3.5, 2.5, 9, 11));
        sheet(p, QRectF(6.5, 4.5, 9, 11));
        check(p, QPointF(7.5, 6.5), 0.9, QColor(220, 0, 0));
        check(p, QPointF(4.5, 3.5), 0.6, QColor(220, 0, 0));
        break;
    // Both share one drawing, though the cache keeps an entry for each.
    case Glyph::Printer:
    case Glyph::PrintSheet:
        printer(p, QRectF(0.5, 1.5, 15, 13));
        break;
    case Glyph::Screen:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(0.5, 0.5, 15, 11));
        p.setBrush(QColor(0, 128, 128));
        p.drawRect(QRectF(2.5, 2.5, 11, 7));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(5.5, 12.5, 5, 1.5));
        p.drawRect(QRectF(3.5, 14, 9, 1.5));
        break;
    case Glyph::Quit: {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(150, 80, 20));
        p.drawRect(QRectF(1.5, 0.5, 8, 15));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(7.5, 8), 0.8, 0.8);
        QPainterPath arrow;
        arrow.moveTo(9, 6.5);
        arrow.lineTo(12, 6.5);
        arrow.lineTo(12, 4);
        arrow.lineTo(15.5, 8);
        arrow.lineTo(12, 12);
        arrow.lineTo(12, 9.5);
        arrow.lineTo(9, 9.5);
        arrow.closeSubpath();
        p.setBrush(QColor(0, 170, 0));
        p.drawPath(arrow);
        break;
    }
    case Glyph::Next: {
        sheet(p, QRectF(0.5, 0.5, 9, 12));
        QPainterPath arrow;
        arrow.moveTo(7, 7);
        arrow.lineTo(15.5, 11.5);
        arrow.lineTo(7, 15.5);
        arrow.closeSubpath();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 0, 200));
        p.drawPath(arrow);
        break;
    }
    case Glyph::Ok:
        check(p, QPointF(2, 3), 1.6, QColor(0, 150, 0));
        break;
    case Glyph::PrinterSetup: {
        printer(p, QRectF(0.5, 5.5, 11, 10));
        // Two sliders of settings beside it.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(13.5, 0.5), QPointF(13.5, 15.5));
        p.drawLine(QPointF(5.5, 0.5), QPointF(5.5, 4.5));
        p.setBrush(QColor(0, 0, 200));
        // The knobs come after the lines, so that they cover them.
        p.drawRect(QRectF(12, 3.5, 3, 3));
        p.drawRect(QRectF(4, 0.5, 3, 2.5));
        break;
    }
    case Glyph::Preview: {
        sheet(p, QRectF(0.5, 0.5, 10, 14));
        check(p, QPointF(1.5, 2), 0.6, QColor(220, 0, 0));
        p.setPen(QPen(QColor(0, 0, 160), 1.6));
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(QPointF(9.5, 9), 3.6, 3.6);
        p.setPen(QPen(QColor(120, 60, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.3, 11.8), QPointF(15, 14.6));
        break;
    }
    case Glyph::Class: {
        // The class at a glance: a bar chart on its axes.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(1.5, 0.5), QPointF(1.5, 14.5));
        p.drawLine(QPointF(1.5, 14.5), QPointF(15.5, 14.5));
        const std::pair<qreal, QColor> bars[] = {{5, QColor(0, 0, 200)},
                                                 {11, QColor(0, 150, 0)},
                                                 {8, QColor(0, 0, 200)},
                                                 {3, QColor(0, 0, 200)}};
        qreal left = 3.5;
        for (const auto& [height, colour] : bars) {
            p.setBrush(colour);
            // Bars stand on the axis at 14.5 and grow upwards, y running down: height 11 puts the
            // top at 3.5.
            p.drawRect(QRectF(left, 14.5 - height, 2.5, height));
            left += 3;
        }
        break;
    }
    }
}

QPixmap normalImage(Glyph glyph) {
    QPixmap image(Size, Size);
    // A new pixmap's content is undefined; without this fill the background would not be
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(glyph, p);
    return image;
}

// The disabled look of the old tool bars: the shape in white, one pixel down
// and right, under the shape in grey (every tool bar button has one, made as
// the window starts).
QPixmap disabledImage(const QPixmap& normal) {
    // Its alpha is the same premultiplied or not.
    const QImage shape = normal.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The loops below read Size rows and columns of the shape, so the normal pixmap must be at
    // least that large.
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // White goes first, so grey wins where they overlap: a solid pixel at (5, 5) whitens (6, 6),
    // which turns grey again if the shape covers it too.
    for (const auto& [offset, colour] :
         {std::pair{1, qRgb(255, 255, 255)}, std::pair{0, qRgb(128, 128, 128)}}) {
        // The bound keeps the shifted copy inside the image: with offset 1 the last row read is
        // 14, written to 15, and row 15 casts no white.
        for (int y = 0; y + offset < Size; ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(image.scanLine(y + offset));
            for (int x = 0; x + offset < Size; ++x) {
                // Faint antialiased edges are dropped and the rest becomes fully opaque: alpha 96
                // leaves nothing, 97 a solid pixel.
                if (qAlpha(from[x]) > 96) {
                    to[x + offset] = colour;
                }
            }
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap picture(bool review) {
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Doubles the 16-unit grid to fill 32 pixels; the 5-pixel font below is doubled with it.
    p.scale(2, 2);
    sheet(p, QRectF(1.5, 0.5, 12, 15));
    if (review) {
        check(p, QPointF(4, 4), 1.0, QColor(220, 0, 0));
        p.setPen(QPen(QColor(0, 0, 200), 1));
        p.setBrush(QColor(255, 255, 0));
        p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
        p.setPen(QPen(Qt::black, 0.6));
        p.setFont([] {
            QFont f(QStringLiteral("Liberation Serif"));
            f.setPixelSize(5);
            f.setBold(true);
            return f;
        }());
        // The box is the circle's bounding square, 12 - 3.2 = 8.8 and 6.4 wide, so the text sits
        // in its centre.
        p.drawText(QRectF(8.8, 8.8, 6.4, 6.4), Qt::AlignCenter, QStringLiteral("20"));
    } else {
        p.setPen(QPen(Qt::black, 0.8));
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i) {
            // Boxes at 3.5, 7.5 and 11.5; the small tick below lands on the middle one.
            p.drawRect(QRectF(3.5, 3.5 + i * 4, 2, 2));
        }
        check(p, QPointF(3.2, 7.3), 0.35, QColor(0, 0, 200));
    }
    return image;
}

QIcon drawnIcon(Glyph glyph) {
    QIcon result;
    const QPixmap normal = normalImage(glyph);
    result.addPixmap(normal, QIcon::Normal);
    result.addPixmap(disabledImage(normal), QIcon::Disabled);
    return result;
}

// The icons drawn so far, kept by the application (and gone with it):
// several buttons show the same glyph, drawn once.
class IconCache final : public QObject {
public:
    using QObject::QObject;
    std::map<Glyph, QIcon> icons;
};

} // namespace

// Without an application there is nothing to own a cache, so the icon is drawn for this call
// alone.
QIcon icon(Glyph glyph) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return drawnIcon(glyph);
    }
    const QString name = QStringLiteral("talora-glyph-icons");
    // IconCache has no Q_OBJECT, so findChild cannot tell its type: it is found by name and the
    // cast confirms it.
    auto* cache = dynamic_cast<IconCache*>(
        application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (cache == nullptr) {
        cache = new IconCache(application);
        cache->setObjectName(name);
    }
    // Inserts an empty icon only for a glyph not yet there, so a second request skips the drawing.
    const auto [at, isNew] = cache->icons.try_emplace(glyph);
    if (isNew) {
        at->second = drawnIcon(glyph);
    }
    return at->second;
}

QPixmap questionnairePicture() {
    return picture(false);
}
QPixmap reviewPicture() {
    return picture(true);
}

} // namespace talora::glyphs
