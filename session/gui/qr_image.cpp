/*
 * Encodes a text as UTF-8 into a libqrencode matrix and paints each dark module as a black square
 * on a white greyscale image.
 */
#include "qr_image.h"

#include <qrencode.h>

#include <memory>

namespace talora::session {

QImage qrImage(const QString& text, int scale) {
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || scale < 1) {
        return {};
    }
    constexpr int Quiet = 4;
    const int modules = code->width;
    // Version 0 let the library size the symbol, so the width is known only now: 29 modules at
    // scale 6 give (29 + 8) * 6 = 222 pixels a side, with the first module at pixel 24.
    const int side = (modules + 2 * Quiet) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if ((code->data[y * modules + x] & 1) == 0) {
                continue; // bit 0: a dark module
            }
            for (int dy = 0; dy < scale; ++dy) {
                uchar* line = image.scanLine((y + Quiet) * scale + dy);
                for (int dx = 0; dx < scale; ++dx) {
                    line[(x + Quiet) * scale + dx] = 0;
                }
            }
        }
    }
    return image;
}

} // namespace talora::session
