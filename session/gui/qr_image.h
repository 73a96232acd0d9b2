#pragma once
// A QR code of a text, drawn by libqrencode's matrix: black modules on white
// with the quiet zone of four modules around, each module `scale` pixels.

#include <QImage>
#include <QString>

namespace talora::session {

// A null image when the text cannot be encoded.
QImage qrImage(const QString& text, int scale = 8);

} // namespace talora::session
