/*
 * Lets the teacher pick one of the answer files in the questionnaire's folder. Each showing goes
 * through aboutToShow to FormActivate, which rebuilds the list, selects its first entry and
 * decides what OK will answer. The OK button is the single way out: a double click is passed on to
 * it and Escape is swallowed. The list stays filled after closing, so a caller can go on reading
 * it by index.
 */
#include "answer_chooser.h"

#include "form_look.h"
#include "glyphs.h"
#include "marking/answer_file_search.h"
#include "paths.h"

#include <QKeyEvent>

#include <algorithm>

namespace talora {

TListe_REP::TListe_REP(const ReviewState& state, QWidget* parent)
    : ModalDialog(parent), state_(state) {
    setObjectName(QStringLiteral("Liste_REP"));
    setWindowTitle(QStringLiteral("Réponses"));
    // Dialog border, no system menu and no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(176, 170);
    setFont(look::timesBold(13));
    look::setColours(*this, look::Black);

    Liste_R = new QListWidget(this);
    Liste_R->setObjectName(QStringLiteral("Liste_R"));
    Liste_R->setAccessibleName(QStringLiteral("Fichiers de réponses"));
    Liste_R->setGeometry(2, 4, 173, 122);
    Liste_R->setSelectionMode(QAbstractItemView::SingleSelection);
    Liste_R->setUniformItemSizes(true);
    Liste_R->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Liste_R->setStyleSheet(QStringLiteral("QListWidget::item { height: 15px; padding: 0px; }"));

    BitBtn1 = new QPushButton(glyphs::icon(glyphs::Glyph::Ok), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(46, 132, 89, 33);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);

    // buttonResult_ is read at the moment of the click, so the value set by the latest
    // FormActivate counts.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(buttonResult_); });
    connect(Liste_R, &QListWidget::itemDoubleClicked, this, &TListe_REP::Liste_RDblClick);
    // A list with entries always has one selected (a Ctrl+click would clear it).
    connect(Liste_R, &QListWidget::itemSelectionChanged, this, [this] {
        if (Liste_R->count() > 0 && Liste_R->selectedItems().isEmpty()) {
            // Selecting here sends the signal again, but the selection is then no longer empty, so
            // it stops after one round. A current row of -1 becomes row 0.
            Liste_R->setCurrentRow(std::max(Liste_R->currentRow(), 0),
                                   QItemSelectionModel::ClearAndSelect);
        }
    });
    setFocusProxy(Liste_R);
}

int TListe_REP::count() const {
    return Liste_R->count();
}

QString TListe_REP::entry(int index) const {
    const QListWidgetItem* item = Liste_R->item(index);
    // item() gives null for an index outside the list, -1 included, so selectedEntry() returns an
    // empty text when nothing is selected.
    return item ? item->text() : QString();
}

int TListe_REP::selectedIndex() const {
    const auto selected = Liste_R->selectedItems();
    return selected.isEmpty() ? -1 : Liste_R->row(selected.constFirst());
}

QString TListe_REP::selectedEntry() const {
    return entry(selectedIndex());
}

void TListe_REP::FormActivate() {
    Liste_R->clear();
    // Set back each time, since the previous showing may have left Rejected from an empty folder.
    buttonResult_ = QDialog::Accepted;
    const auto names = sortedAnswerFiles(folderPart(state_.questionnaire.path.view()));
    if (names.empty()) {
        buttonResult_ = QDialog::Rejected;
    }
    for (const auto& name : names) {
        Liste_R->addItem(QString::fromStdString(name));
    }
    if (Liste_R->count() > 0) {
        Liste_R->setCurrentRow(0);
    }
}

void TListe_REP::Liste_RDblClick() {
    // Goes through the button, so that both ways of choosing close with the same result.
    BitBtn1->click();
}

void TListe_REP::aboutToShow() {
    FormActivate();
    Liste_R->setFocus();
}

void TListe_REP::keyPressEvent(QKeyEvent* event) {
    // Only the OK button closes the chooser.
    if (event->key() == Qt::Key_Escape) {
        // Accepted without being passed on: QDialog would otherwise reject the dialog on Escape.
        event->accept();
        return;
    }
    ModalDialog::keyPressEvent(event);
}

} // namespace talora
