#include "french_qt.h"

#include <QLibraryInfo>
#include <QLocale>

namespace talora {

std::unique_ptr<QTranslator> speakFrench(QApplication& application) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(translator.get());
    }
    return translator;
}

} // namespace talora
