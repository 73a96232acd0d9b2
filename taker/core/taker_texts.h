/*
 * Holds the fixed French wording of the program as constants. The first group names the window,
 * its labels and its buttons, the second gives the reasons checkPupilName returns for refusing a
 * name, and the third covers the hand-in and a journal that cannot be written. Messages that quote
 * a character or a length are built in checkPupilName instead.
 */
#pragma once
// TALOXE's own texts, in UTF-8.

#include <string_view>

namespace talora::taker::text {

inline constexpr std::string_view ProgramTitle = "TALOXE";
inline constexpr std::string_view WindowTitle = "TALOXE - Questionnaire";
inline constexpr std::string_view NameLabel = "Nom et prénom";
inline constexpr std::string_view Start = "Commencer";
inline constexpr std::string_view Previous = "Précédente";
inline constexpr std::string_view Next = "Suivante";
inline constexpr std::string_view Help = "Appel à l'aide";
inline constexpr std::string_view Finish = "Terminer";
inline constexpr std::string_view Overview = "Aller à la question";
inline constexpr std::string_view NoProposal = "Cette question n'a pas de proposition.";

// Also the answer to a name of blanks only, which is empty once trimmed.
inline constexpr std::string_view NameMissing = "Écris ton nom et ton prénom avant de commencer.";
inline constexpr std::string_view NameLineBreak =
    "Le nom ne peut pas contenir de retour à la ligne.";
inline constexpr std::string_view NameCtrlZ =
    "Le nom ne peut pas contenir le caractère de fin de texte (Ctrl-Z).";
inline constexpr std::string_view NameControl =
    "Le nom ne peut pas contenir de caractère de contrôle.";
// Given for a byte that cannot start a character and for a sequence cut short.
inline constexpr std::string_view NameNotUtf8 = "Le nom contient des octets illisibles.";

inline constexpr std::string_view HandedIn = "Ton test est remis. Merci !";
inline constexpr std::string_view JournalBroken =
    "Le journal du test ne peut pas être écrit : en cas de panne, les dernières réponses "
    "seraient perdues. Préviens ton professeur.";

} // namespace talora::taker::text
