/*
 * Turns computed item and test figures into the texts that front ends show. Constant tables hold
 * names and explanations, figureValue maps an enum value to its number, and the cell functions
 * format that number. A figure without a value travels as an empty optional and ends as a dash on
 * screen or an empty CSV cell. Numbers are written by one two-decimal helper, so the views agree
 * on rounding and on zero.
 */
#include "item_figure_texts.h"

#include "numbers.h"

namespace talora {

namespace {

// figureText indexes this table by the enum's number, so rows must stand in the order of
// QuestionFigure. A row moved alone would compile and show one figure under another's name; a
// missing row would leave null pointers at the end.
constexpr FigureText QuestionTexts[QuestionFigureCount] = {
    {"facilite", "Facilité",
     "Note moyenne de la question, en % de son maximum : basse, la question a été difficile "
     "pour la classe."},
    {"ecart_type", "Écart type",
     "Dispersion des notes de la question, en % de son maximum : près de 0, presque tous les "
     "élèves ont eu la même note et la question ne les départage pas."},
    {"poids_voulu", "Poids voulu",
     "Part du maximum de la question dans le total maximal : le poids que le barème lui donne."},
    {"poids_effectif", "Poids effectif",
     "Part de la question dans la dispersion des totaux : bien au-dessous du poids voulu, elle "
     "compte peu dans le classement ; aucun quand elle varie à l'inverse du total (covariance "
     "négative)."},
    {"indice_discrimination", "Indice de discrimination",
     "Corrélation, en %, entre la note de la question et celle du reste du questionnaire : "
     "négative, les élèves qui réussissent le reste y échouent : vérifier la clé de la question."},
    {"efficacite_discriminante", "Efficacité discriminante",
     "Indice de discrimination rapporté au plus haut que ces notes permettent : sous 15 %, la "
     "question départage mal les élèves."},
};

// Rows follow TestFigure in the same way: ErrorRatio is 6, hence the seventh row. The CSV name
// "ecart_type" is also in the question table, so a name alone does not tell which figure is meant.
constexpr FigureText TestTexts[TestFigureCount] = {
    {"moyenne", "Moyenne",
     "Moyenne des totaux des feuilles (somme des notes des questions, sans les appels à "
     "l'aide)."},
    {"mediane", "Médiane",
     "Total du milieu : la moitié des feuilles a au moins ce total, l'autre moitié au plus."},
    {"ecart_type", "Écart type", "Dispersion des totaux autour de leur moyenne."},
    {"asymetrie", "Asymétrie",
     "Négative : les totaux s'étirent vers le bas (la plupart des élèves ont bien réussi) ; "
     "positive : vers le haut (le test a été difficile)."},
    {"aplatissement", "Aplatissement",
     "Positif : des totaux serrés au milieu avec quelques extrêmes ; négatif : des totaux "
     "répartis à plat."},
    {"coherence_interne", "Cohérence interne",
     "Dans quelle mesure les questions mesurent la même chose, en % : au-dessus de 75 % "
     "environ, le test est cohérent ; bas, des questions mesurent autre chose ou ont une "
     "mauvaise clé."},
    {"rapport_erreur", "Rapport d'erreur",
     "Part de la dispersion des totaux due au hasard, en % : sous 50 % environ, le classement "
     "des élèves est fiable."},
    {"erreur_type", "Erreur type",
     "Incertitude sur le total d'un élève, en points : deux totaux plus proches que cela ne se "
     "distinguent pas vraiment."},
};

// Stands apart from the tables because the gap has no QuestionFigure: gapCell takes it as a plain
// number from -1 to +1, not as a percentage.
constexpr FigureText GapText = {
    "écart haut-bas (27 %)", "Écart haut-bas (27 %)",
    "Part entièrement juste des 27 % d'élèves les mieux notés (note proposée) moins celle des "
    "27 % les moins bien notés, de -1 à +1 : négatif, vérifier la clé de la question."};

// A value that rounds to 0 is shown 0.00, never -0.00.
std::string twoDecimals(double value) {
    std::string text = fixedText(value, 2);
    if (text == "-0.00") {
        // -0.004 comes out as "-0.00" and loses its first character; -0.25 is left as it is, minus
        // sign included.
        text.erase(0, 1);
    }
    return text;
}

} // namespace

const FigureText& figureText(QuestionFigure figure) {
    return QuestionTexts[static_cast<int>(figure)];
}

const FigureText& figureText(TestFigure figure) {
    return TestTexts[static_cast<int>(figure)];
}

const FigureText& upperLowerGapText() {
    return GapText;
}

// With no default label, a compiler can warn when a new enumerator lacks its case. The nullopt
// after the switch is reached only by a number cast from outside the enum.
std::optional<double> figureValue(const ItemFigures& f, QuestionFigure figure) {
    switch (figure) {
    case QuestionFigure::Facility:
        return f.facility;
    case QuestionFigure::StandardDeviation:
        return f.standardDeviation;
    case QuestionFigure::IntendedWeight:
        return f.intendedWeight;
    case QuestionFigure::EffectiveWeight:
        return f.effectiveWeight;
    case QuestionFigure::DiscriminationIndex:
        return f.discriminationIndex;
    case QuestionFigure::DiscriminativeEfficiency:
        return f.discriminativeEfficiency;
    }
    return std::nullopt;
}

std::optional<double> figureValue(const TestFigures& f, TestFigure figure) {
    switch (figure) {
    case TestFigure::Mean:
        return f.mean;
    case TestFigure::Median:
        return f.median;
    case TestFigure::StandardDeviation:
        return f.standardDeviation;
    case TestFigure::Skewness:
        return f.skewness;
    case TestFigure::Kurtosis:
        return f.kurtosis;
    case TestFigure::InternalConsistency:
        return f.internalConsistency;
    case TestFigure::ErrorRatio:
        return f.errorRatio;
    case TestFigure::StandardError:
        return f.standardError;
    }
    return std::nullopt;
}

// Decides whether figureShownCell adds " %" to a test figure; question figures get the sign
// without asking.
bool isPercentage(TestFigure figure) {
    return figure == TestFigure::InternalConsistency || figure == TestFigure::ErrorRatio;
}

std::string figureCsvCell(std::optional<double> value) {
    return value ? twoDecimals(*value) : std::string();
}

std::string figureShownCell(const ItemFigures& figures, QuestionFigure figure) {
    // Tested before the value is fetched, so the words replace the number whatever effectiveWeight
    // holds.
    if (figure == QuestionFigure::EffectiveWeight && figures.negativeCovariance) {
        return "covariance négative";
    }
    const auto value = figureValue(figures, figure);
    return value ? twoDecimals(*value) + " %" : "—";
}

std::string figureShownCell(const TestFigures& figures, TestFigure figure) {
    const auto value = figureValue(figures, figure);
    if (!value) {
        return "—";
    }
    return twoDecimals(*value) + (isPercentage(figure) ? " %" : "");
}

std::string gapCell(double gap) {
    // The plus sign is chosen on the unrounded gap, while a minus comes from the number's own
    // text: 0.5 gives "+0.50", -0.25 gives "-0.25", and -0.004 gives "0.00" without a sign.
    return (gap >= 0 ? "+" : "") + twoDecimals(gap);
}

// An empty list means that nothing is to be flagged; the question table derives the tone and the
// note of its number column from this.
std::vector<std::string> itemWarnings(const ItemFigures& figures) {
    std::vector<std::string> warnings;
    if (figures.negativeDiscrimination()) {
        warnings.emplace_back("indice de discrimination négatif : vérifier la clé de la question");
    }
    // A negative index says it all: the efficiency is then negative too, and
    // so may be the covariance with the total.
    if (figures.negativeDiscrimination()) {
        return warnings;
    }
    // This test and the next are independent, so a question can get both lines, the efficiency
    // first.
    if (figures.lowEfficiency()) {
        warnings.emplace_back("efficacité discriminante sous 15 % : la question départage mal "
                              "les élèves");
    }
    if (figures.negativeCovariance) {
        warnings.emplace_back(
            "covariance négative avec le total : la question n'a pas de poids effectif");
    }
    return warnings;
}

std::string figureNumberText(double value) {
    return twoDecimals(value);
}

} // namespace talora
