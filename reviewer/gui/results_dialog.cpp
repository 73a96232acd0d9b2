/*
 * Builds a small dialog of fixed size with four counts and a mark, each beside its caption. The
 * constructor places everything by pixel and leaves the values empty; FormShow() then builds the
 * results view from the state and context and writes each value into its label.
 */
#include "results_dialog.h"

#include "form_look.h"
#include "glyphs.h"
#include "plain_text.h"
#include "results.h"

namespace talora {
namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    QLabel* l = plainLabel(parent, name, text); // line 5 of the answer file shows here
    l->setGeometry(geometry);
    // One line only: the boxes are 17 to 20 pixels high, with no room for a second.
    l->setWordWrap(false);
    return l;
}

QLabel* valueLabel(QWidget* parent, const char* name, QRect geometry, const QColor& text,
                   const QColor& background) {
    QLabel* l = label(parent, name, QString(), geometry);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    look::setColours(*l, text, &background);
    return l;
}

} // namespace

TE_Result::TE_Result(const ReviewState& state, const ReviewContext& context, QWidget* parent)
    : ModalDialog(parent), state_(state), context_(context) {
    setObjectName(QStringLiteral("E_Result"));
    setWindowTitle(QStringLiteral("Résultats"));
    // With CustomizeWindowHint the title bar has only what is listed, here the title, so it
    // carries no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // No layout manages the children, so the size is fixed to hold them: the button ends at 107 +
    // 34 = 141 of the 144 pixels.
    setFixedSize(201, 144);
    // Set before the labels are made, because Label5->adjustSize() measures its text with the font
    // in force at that moment.
    setFont(look::timesBold(13));
    look::setColours(*this, look::Black);

    Label1 = label(this, "Label1", QStringLiteral("Bonne(s) réponse(s)"), {4, 2, 131, 18});
    Label2 = label(this, "Label2", QStringLiteral("Mauvaise(s) réponse(s)"), {4, 20, 131, 19});
    Label3 = label(this, "Label3", QStringLiteral("Oubli(s) de réponse(s)"), {4, 41, 131, 17});
    Label5 = label(this, "Label5", QStringLiteral("Appel(s) de l'aide"), {4, 62, 131, 17});
    // Replaces the 131 by 17 pixels given above with the size the text needs; the position stays.
    Label5->adjustSize();
    Label4 = label(this, "Label4", QStringLiteral("Note proposée"), {6, 82, 131, 20});
    look::setColours(*Label4, look::Blue);

    B = valueLabel(this, "B", {142, 2, 48, 18}, look::Black, look::White);
    M = valueLabel(this, "M", {142, 22, 48, 17}, look::Black, look::White);
    O = valueLabel(this, "O", {142, 42, 48, 17}, look::Black, look::White);
    A = valueLabel(this, "A", {142, 62, 48, 17}, look::Black, look::White);
    L_Note = valueLabel(this, "L_Note", {142, 82, 48, 17}, look::Blue, look::Yellow);

    BitBtn1 = new QPushButton(glyphs::icon(glyphs::Glyph::Ok), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(62, 107, 80, 34);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

void TE_Result::FormShow() {
    // Built afresh at each call, so the values are those of the state at that moment.
    const ResultsView view = BuildResultsView(state_, context_);
    // Cut at its end where it does not fit, the whole of it in the tool tip.
    const auto show = [](QLabel* label, const std::string& text, const QString& hint) {
        // The 2 pixels taken off leave 46 of a value label's 48 for the text. The caption goes
        // along as the hint.
        showPlainText(*label, QString::fromStdString(text), label->width() - 2, Qt::ElideRight,
                      hint);
    };
    show(B, view.good, Label1->text());
    show(M, view.bad, Label2->text());
    show(O, view.forgotten, Label3->text());
    // The caption numbers do not follow the rows: the help calls go with Label5, the mark with
    // Label4.
    show(A, view.helpCalls, Label5->text());
    show(L_Note, view.mark, Label4->text());
}

} // namespace talora
