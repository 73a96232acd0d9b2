#pragma once
// The buttons' glyphs, drawn here: each a normal image and a greyed,
// embossed image for the disabled button.

#include <QIcon>

namespace talora::glyphs {

enum class Glyph {
    View,
    CorrectOne,
    CorrectAll,
    Printer,
    Screen,
    Quit,
    PrintSheet,
    Next,
    Ok,
    Class,
    PrinterSetup, // a printer and its settings' sliders
    Preview       // a printed page under the magnifier
};

QIcon icon(Glyph glyph);

// The About box's two pictures (32 x 32): a questionnaire sheet and a
// pupil's answer sheet under review.
QPixmap questionnairePicture();
QPixmap reviewPicture();

} // namespace talora::glyphs
