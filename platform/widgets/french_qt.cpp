#include "french_qt.h"

#include <QLibraryInfo>
#include <QLocale>

#include <cstring>
#include <utility>

namespace talora {
namespace {

// Qt's French catalogue, and the few texts it lacks: the file dialogs' kinds
// of entries, which Qt 6 words in a context that catalogue does not have yet
// ("Folder" in the type column of every open and save dialog).
class FrenchQt final : public QTranslator {
public:
    bool loadQt() {
        return qt_.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (context != nullptr && sourceText != nullptr &&
            std::strcmp(context, "QAbstractFileIconProvider") == 0) {
            static constexpr std::pair<const char*, const char*> kinds[] = {
                {"Folder", "Dossier"},  {"File Folder", "Dossier"}, {"Drive", "Lecteur"},
                {"File", "Fichier"},    {"Shortcut", "Raccourci"},  {"Alias", "Alias"},
                {"Unknown", "Inconnu"},
            };
            for (const auto& [english, french] : kinds) {
                if (std::strcmp(sourceText, english) == 0) {
                    return QString::fromUtf8(french);
                }
            }
        }
        return qt_.translate(context, sourceText, disambiguation, n);
    }

    [[nodiscard]] bool isEmpty() const override { return false; }

private:
    QTranslator qt_;
};

} // namespace

std::unique_ptr<QTranslator> speakFrench(QApplication& application) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto translator = std::make_unique<FrenchQt>();
    // Installed even without Qt's catalogue: the texts of our own still count.
    translator->loadQt();
    application.installTranslator(translator.get());
    return translator;
}

} // namespace talora
