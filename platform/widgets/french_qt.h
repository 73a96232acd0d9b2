#pragma once
// Qt's own texts in French (the buttons and labels Qt adds to dialogs, such
// as "Afficher les détails..."), from Debian's qt6-translations-l10n.

#include <QApplication>
#include <QTranslator>

#include <memory>

namespace talora {

// Sets the French locale as Qt's default and installs Qt's French
// translation when it is there, with the few texts it lacks; keep the result
// for the program's life.
std::unique_ptr<QTranslator> speakFrench(QApplication& application);

} // namespace talora
