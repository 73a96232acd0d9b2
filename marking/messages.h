#pragma once
// The reviewer's message boxes and its fixed texts.

#include "message_boxes.h"

#include <string_view>

namespace talora {

struct ReviewContext;

inline constexpr std::string_view ApplicationTitle = "TALOVUE pour Windows";

namespace text {
inline constexpr std::string_view OpenQuestionnaireFailed = "Erreur à l'ouverture du fichier";
inline constexpr std::string_view CloseQuestionnaireFailed = "Impossible de fermer le fichier...";
inline constexpr std::string_view ReadQuestionnaireFailed = "Erreur en lecture du fichier.";
inline constexpr std::string_view LoadFailed = "Erreur au chargement du fichier";
inline constexpr std::string_view OpenAnswerFileFailed = "Impossible d'ouvrir le fichier";
inline constexpr std::string_view Mismatch = "Correspondance des fichiers QCM et REP incorrecte";
// A file far larger than any answer file: not read through.
inline constexpr std::string_view AnswerFileTooLarge =
    "Ce fichier est trop grand pour être un fichier de réponses : il n'a pas été lu.";
inline constexpr std::string_view ScaleUnreadable =
    "Erreur en lecture du fichier barème...\rApplication du bareme par défaut";
inline constexpr std::string_view ScaleFieldBad = "Erreur dans le fichier barème...";
inline constexpr std::string_view NoMoreFiles = "Plus de fichier...";
inline constexpr std::string_view AlreadyRunning = "TALOVUE est déjà chargé en mémoire...";
inline constexpr std::string_view ReportFailed = "Erreur dans la procédure \"Corrige_Imprime\"";
inline constexpr std::string_view ReopenFailed = "Impossible d'ouvrir le fichier...";
inline constexpr std::string_view SkipUnreadable =
    "Impossible d'ouvrir le fichier. Passage au suivant...";
// The file TALOVUE is started with, missing; an answer file opened so,
// without its questionnaire.
inline constexpr std::string_view StartFileMissing = "Fichier introuvable";
inline constexpr std::string_view StartQuestionnaireUnnamed =
    "Ce fichier de réponses ne nomme aucun questionnaire.";
inline constexpr std::string_view StartQuestionnaireMissing = "Questionnaire introuvable";
inline constexpr std::string_view StartQuestionnaireWhere =
    "Il doit se trouver dans le dossier du fichier de réponses.";
} // namespace text

// Error box: error icon, caption "Erreur".
void ShowErrorBox(const ReviewContext& context, std::string_view message);
// Plain box: no icon, captioned with the program's name; detail, when given,
// is why (a printer's reason in French).
void ShowNoticeBox(const ReviewContext& context, std::string_view message,
                   std::string_view detail = {});
// The application's box for an error that escapes a command: stop icon, the
// application title as caption, the error's message followed by ".".
void ShowApplicationError(const ReviewContext& context, std::string_view message);

} // namespace talora
