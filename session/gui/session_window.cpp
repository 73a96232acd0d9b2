/*
 * Shows the teacher a running class session. The constructor lays out the address, its QR code and
 * the join code, then fills the table from the passes the session already holds. After that the
 * session reports changes through pupilChanged(), and showPupil() rewrites that pupil's row and
 * the summary. Closing goes through closeEvent(), which asks first and emits ended() once the
 * close is accepted.
 */
#include "session_window.h"

#include "plain_text.h"
#include "qr_image.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace talora::session {

namespace {

QString q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The teacher may copy any text of the window (the address, the code).
QLabel* selectableLabel(const QString& text, QWidget* parent, const char* name) {
    QLabel* label = plainLabel(parent, name, text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Column numbers of the table, in the order of the header labels set in the constructor. Columns
// comes last so that it equals their count, 5: a new column goes before it and needs its own
// label.
enum Column { Name, Answers, Help, HandedIn, Connection, Columns };

} // namespace

SessionWindow::SessionWindow(ClassSession& session, QString address, QStringList others,
                             taker::TakerBoxes& boxes, QWidget* parent)
    : QWidget(parent), session_(session), boxes_(boxes) {
    setObjectName(QStringLiteral("TX_SEANCE"));
    setWindowTitle(QStringLiteral("TALOXE - Séance : ") + q(session.test().displayName));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    auto* qr = new QLabel(this);
    qr->setObjectName(QStringLiteral("QR_ADRESSE"));
    // For a text that cannot be encoded qrImage() returns a null image and the label stays without
    // a picture; the address is still shown as text beside it.
    qr->setPixmap(QPixmap::fromImage(qrImage(address, 6)));
    qr->setAccessibleName(QStringLiteral("Code QR de l'adresse ") + address);
    top->addWidget(qr);

    auto* texts = new QVBoxLayout;
    top->addLayout(texts, 1);
    texts->addWidget(selectableLabel(QStringLiteral("Les élèves ouvrent dans leur navigateur :"),
                                     this, "L_Consigne"));
    auto* addressLabel = selectableLabel(address, this, "L_Adresse");
    addressLabel->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold;"));
    addressLabel->setAccessibleName(QStringLiteral("Adresse de la séance"));
    texts->addWidget(addressLabel);
    if (!others.isEmpty()) {
        texts->addWidget(selectableLabel(
            QStringLiteral("ou : ") + others.join(QStringLiteral(", ")), this, "L_Autres"));
    }
    texts->addWidget(selectableLabel(QStringLiteral("puis donnent le code de la séance :"), this,
                                     "L_Consigne_Code"));
    auto* code = selectableLabel(q(session.joinCode()), this, "L_Code");
    code->setStyleSheet(QStringLiteral("font-size: 36pt; font-weight: bold; letter-spacing: 4px;"));
    code->setAccessibleName(QStringLiteral("Code de la séance"));
    texts->addWidget(code);
    texts->addStretch();

    summary_ = selectableLabel(QString(), this, "L_Bilan");
    layout->addWidget(summary_);
    list_ = new QTableWidget(0, Columns, this);
    list_->setObjectName(QStringLiteral("Eleves"));
    list_->setAccessibleName(QStringLiteral("Élèves de la séance"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Élève"), QStringLiteral("Réponses"),
                                      QStringLiteral("Appels à l'aide"), QStringLiteral("Remis"),
                                      QStringLiteral("Connexion")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    layout->addWidget(list_, 1);

    end_ = new QPushButton(QStringLiteral("Terminer la séance"), this);
    end_->setObjectName(QStringLiteral("B_TERMINER_SEANCE"));
    end_->setAccessibleName(QStringLiteral("Terminer la séance"));
    // The button only closes the window, so it meets the same question in closeEvent() as the
    // title bar does.
    connect(end_, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(end_);
    layout->addLayout(bottom);

    for (const PupilStatus& pupil : session_.pupils()) {
        showPupil(pupil); // passes offered back from an earlier session
    }
    // showPupil() writes the summary; with no row it has not run yet, and the line would stay
    // blank.
    if (list_->rowCount() == 0) {
        summary_->setText(QStringLiteral("Aucun élève n'a encore rejoint la séance."));
    }
    // The session has room for one observer: this takes the place of any set before.
    session_.setObserver(this);
    resize(900, 640);
}

// The session keeps a bare pointer to its observer, so it is cleared before the window goes. The
// session must therefore outlive the window.
SessionWindow::~SessionWindow() {
    session_.setObserver(nullptr);
}

void SessionWindow::pupilChanged(SessionEvent, const PupilStatus& pupil) {
    showPupil(pupil);
}

void SessionWindow::showPupil(const PupilStatus& pupil) {
    // The pupil's id is the row number, so the rows must not be sorted or removed.
    const int row = static_cast<int>(pupil.id);
    // An id past the end adds the rows up to it: id 2 in an empty table adds rows 0, 1 and 2. Each
    // new cell gets an item, because item() returns null for a cell without one and the lines
    // below use it unchecked.
    while (list_->rowCount() <= row) {
        const int added = list_->rowCount();
        list_->insertRow(added);
        for (int c = 0; c < Columns; ++c) {
            list_->setItem(added, c, new QTableWidgetItem);
        }
    }
    const PassState& s = pupil.state;
    list_->item(row, Name)->setText(q(pupil.name));
    list_->item(row, Answers)->setText(QStringLiteral("%1 / %2").arg(s.answered).arg(s.questions));
    list_->item(row, Help)->setText(QString::number(s.helpCalls));
    list_->item(row, HandedIn)->setText(s.handedIn ? q(s.file) : QStringLiteral("non"));
    list_->item(row, Connection)
        ->setText(s.handedIn        ? QStringLiteral("—")
                  : pupil.connected ? QStringLiteral("connecté")
                                    : QStringLiteral("connexion perdue"));
    // The count is read back from the cells: the text "non" stands for a pass not handed in, so
    // the word compared here and the one written above must stay the same.
    int handedIn = 0;
    for (int r = 0; r < list_->rowCount(); ++r) {
        handedIn += list_->item(r, HandedIn)->text() == QStringLiteral("non") ? 0 : 1;
    }
    summary_->setText(
        QStringLiteral("Élèves : %1, tests remis : %2.").arg(list_->rowCount()).arg(handedIn));
}

// Passes in progress are counted when the question is put, so the text fits the moment. False
// keeps the window open.
bool SessionWindow::confirmEnd() {
    const std::size_t open = session_.passesInProgress();
    if (open == 0) {
        return boxes_.ask(this, QStringLiteral("Terminer la séance ?"), taker::Default::Non);
    }
    const QString kept =
        open == 1 ? QStringLiteral("Un test n'est pas remis. Ses réponses sont gardées dans son "
                                   "journal : la même séance relancée sur ce questionnaire le "
                                   "reprend, et « taloxe --recover » en refait le fichier de "
                                   "réponses.")
                  : QStringLiteral("%1 tests ne sont pas remis. Leurs réponses sont gardées dans "
                                   "leurs journaux : la même séance relancée sur ce questionnaire "
                                   "les reprend, et « taloxe --recover » en refait les fichiers "
                                   "de réponses.")
                        .arg(open);
    return boxes_.ask(this, kept + QStringLiteral("\n\nTerminer la séance ?"), taker::Default::Non);
}

void SessionWindow::closeEvent(QCloseEvent* event) {
    // Once a close has been accepted, ending_ lets later ones through without asking; a refused
    // close leaves it false, so the next try asks again.
    if (!ending_ && !confirmEnd()) {
        event->ignore();
        return;
    }
    ending_ = true;
    event->accept();
    emit ended();
}

} // namespace talora::session
