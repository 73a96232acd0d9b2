// The tool bar's pictures: every glyph's disabled look is the old tool
// bars' one, its shape in white one pixel down and right under the shape in
// grey, pixel for pixel.
#include "glyphs.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace talora;
using glyphs::Glyph;

namespace {

// The disabled look drawn point by point with a painter, as it always was.
QImage drawnDisabled(const QPixmap& normal) {
    const QImage alpha = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    QPixmap image(normal.size());
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (const auto& [offset, colour] : {std::pair{QPoint(1, 1), QColor(255, 255, 255)},
                                         std::pair{QPoint(0, 0), QColor(128, 128, 128)}}) {
        for (int y = 0; y < alpha.height(); ++y) {
            for (int x = 0; x < alpha.width(); ++x) {
                if (qAlpha(alpha.pixel(x, y)) > 96) {
                    p.setPen(colour);
                    p.drawPoint(QPoint(x, y) + offset);
                }
            }
        }
    }
    p.end();
    return image.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class GlyphsTest : public QObject {
    Q_OBJECT

private slots:
    void disabledLookIsTheOldToolBars() {
        const Glyph all[] = {Glyph::View,   Glyph::CorrectOne, Glyph::CorrectAll,   Glyph::Printer,
                             Glyph::Screen, Glyph::Quit,       Glyph::PrintSheet,   Glyph::Next,
                             Glyph::Ok,     Glyph::Class,      Glyph::PrinterSetup, Glyph::Preview};
        for (const Glyph glyph : all) {
            const QIcon icon = glyphs::icon(glyph);
            const QPixmap normal = icon.pixmap(QSize(16, 16), QIcon::Normal);
            const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(normal.size(), QSize(16, 16));
            QCOMPARE(disabled, drawnDisabled(normal));
            // Grey where the shape is: not an empty picture.
            int grey = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    grey += disabled.pixel(x, y) == qRgb(128, 128, 128) ? 1 : 0;
                }
            }
            QVERIFY(grey > 10);
        }
    }
};

QTEST_MAIN(GlyphsTest)
#include "glyphs_test.moc"
