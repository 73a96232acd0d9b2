/*
 * Drives a pupil's pass on screen through three stacked pages: welcome, question and handed in.
 * openQuestionnaire has to succeed first; B_COMMENCERClick then checks the name, resumes or starts
 * a pass and settles order_, the order of questions and proposals for this pupil. From there a
 * tick or a move changes the session first, and showQuestion redraws the widgets from it, so the
 * session and not the widgets holds the answers. A place on screen and a question's index in the
 * file differ when the order is shuffled, and order_ translates between the two.
 */
#include "taker_window.h"

#include "ansi_text.h"

#include "ansi.h"
#include "plain_text.h"
#include "program_accessibility.h"
#include "pupil_name.h"
#include "taker_texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace talora::taker {

namespace {

// For UTF-8 only: questionnaire texts, journaled names and the end text of a sheet are in the code
// page and go through fromAnsi. The size is passed because a string_view need not end in a zero
// byte.
QString q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A text of the files (code page) for a widget.
QString questionList(const std::vector<std::size_t>& questions) {
    // Takes places counted from 0 and prints them from 1: {0, 3, 6} gives "1, 4 et 7".
    QStringList numbers;
    for (const auto question : questions) {
        numbers << QString::number(question + 1);
    }
    if (numbers.size() == 1) {
        return numbers.front();
    }
    // takeLast needs a list that is not empty. The one caller, the hand-in question, comes here
    // with two places or more.
    const QString last = numbers.takeLast();
    return numbers.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

QPushButton* button(QWidget* parent, const char* name, std::string_view text,
                    std::string_view accessible) {
    auto* b = new QPushButton(q(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(q(accessible));
    b->setMinimumHeight(40);
    return b;
}

// The page makes this many pairs of box and label once, and showQuestion hides those a question
// does not need.
constexpr int ShownMax = ProposalCount;

// TALOXE.BMP through the bitmap reader straight away, without loading every
// image plugin to ask which one reads it; a picture of another kind under
// that name is still read, by its content.
QPixmap welcomePicture(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    QImageReader bitmap(path, "bmp");
    bitmap.setAutoDetectImageFormat(false);
    QImage image = bitmap.read();
    // Null for a missing file as well as for another format. For a missing file QPixmap is null
    // too, and the welcome page then hides its image.
    if (image.isNull()) {
        return QPixmap(path);
    }
    return QPixmap::fromImage(std::move(image));
}

} // namespace

TakerWindow::TakerWindow(WindowSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("TakerWindow"));
    markMainWindow(*this);
    setWindowTitle(q(text::ProgramTitle));
    setAccessibleName(q(text::ProgramTitle));
    // The pages inherit this size; a title takes a copy of the inherited font and changes only its
    // size and weight.
    QFont big = font();
    big.setPointSize(13);
    setFont(big);
    // Room for a long question, eight proposals and two rows of the overview.
    setMinimumSize(840, 720);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    // The question and hand-in pages, their fonts and their keys, are made
    // when first shown: the welcome page comes up without their cost.
    buildWelcome();
}

TakerWindow::~TakerWindow() = default;

void TakerWindow::buildWelcome() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("P_Accueil"));
    auto* layout = new QVBoxLayout(page);
    image_ = plainLabel(page, "Image");
    image_->setAlignment(Qt::AlignCenter);
    image_->setAccessibleName(QStringLiteral("Image de bienvenue de TALOXE"));
    const QPixmap picture = welcomePicture(setup_.picturePath);
    if (picture.isNull()) {
        image_->hide();
    } else {
        image_->setPixmap(picture);
    }
    layout->addWidget(image_);
    lQcm_ = plainLabel(page, "L_Qcm");
    lQcm_->setAlignment(Qt::AlignCenter);
    QFont title = lQcm_->font();
    title.setPointSize(16);
    title.setBold(true);
    lQcm_->setFont(title);
    layout->addWidget(lQcm_);
    lNombre_ = plainLabel(page, "L_Nombre");
    lNombre_->setAlignment(Qt::AlignCenter);
    layout->addWidget(lNombre_);
    layout->addSpacing(12);

    auto* row = new QHBoxLayout;
    auto* lNom = plainLabel(page, "L_Nom");
    lNom->setText(q(text::NameLabel) + QStringLiteral(" :"));
    eNom_ = new QLineEdit(page);
    eNom_->setObjectName(QStringLiteral("E_NOM"));
    eNom_->setAccessibleName(q(text::NameLabel));
    eNom_->setMinimumWidth(360);
    lNom->setBuddy(eNom_);
    row->addStretch();
    row->addWidget(lNom);
    row->addWidget(eNom_);
    row->addStretch();
    layout->addLayout(row);
    lErreur_ = plainLabel(page, "L_Erreur");
    lErreur_->setAlignment(Qt::AlignCenter);
    lErreur_->setWordWrap(true);
    // Dark red, by the palette: no style sheet to read at start.
    QPalette warning = lErreur_->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x00));
    lErreur_->setPalette(warning);
    lErreur_->setAccessibleDescription(QStringLiteral("Message sur le nom"));
    layout->addWidget(lErreur_);

    bCommencer_ = button(page, "B_COMMENCER", text::Start, "Commencer le test");
    bCommencer_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bCommencer_);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(bCommencer_, &QPushButton::clicked, this, &TakerWindow::B_COMMENCERClick);
    // The default button answers Enter by itself only inside a dialog, and this window is a plain
    // widget, so the field's Enter is connected too. Should both signals come, the second finds
    // the stage no longer Welcome and does nothing.
    connect(eNom_, &QLineEdit::returnPressed, this, &TakerWindow::B_COMMENCERClick);
    // Added first, so it has index 0, which openQuestionnaire uses to come back here.
    pages_->addWidget(page);
}

// The order matters: the shortcuts hang on the page and the overview buttons on its grid, so
// buildQuestion runs first. When the page is made after a questionnaire was opened, the overview
// is filled here, because openQuestionnaire had no grid to fill.
QWidget* TakerWindow::questionPage() {
    if (questionPage_ == nullptr) {
        buildQuestion();
        addShortcuts();
        if (session_) {
            fillOverview();
        }
    }
    return questionPage_;
}

QWidget* TakerWindow::handedInPage() {
    if (handedInPage_ == nullptr) {
        buildHandedIn();
    }
    return handedInPage_;
}

// Makes the widgets without any question in them; showQuestion fills them. boxes_ and texts_ grow
// together, so index i in both is the proposal at place i on screen, which need not be slot i + 1
// of the record.
void TakerWindow::buildQuestion() {
    auto* page = new QWidget(pages_);
    questionPage_ = page;
    page->setObjectName(QStringLiteral("P_Question"));
    auto* layout = new QVBoxLayout(page);
    lNumero_ = plainLabel(page, "L_Numero");
    QFont title = lNumero_->font();
    title.setPointSize(15);
    title.setBold(true);
    lNumero_->setFont(title);
    layout->addWidget(lNumero_);
    lQuestion_ = plainLabel(page, "L_Question");
    lQuestion_->setWordWrap(true);
    // Named by what it shows: a reader says the question itself.
    lQuestion_->setAccessibleDescription(QStringLiteral("Texte de la question"));
    QFont questionFont = lQuestion_->font();
    questionFont.setPointSize(14);
    lQuestion_->setFont(questionFont);
    // Three lines are reserved even for a short question, so the proposals below keep their place
    // from one question to the next unless a text wraps further.
    lQuestion_->setMinimumHeight(QFontMetrics(questionFont).lineSpacing() * 3);
    lQuestion_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(lQuestion_);
    layout->addSpacing(8);
    // Each proposal: its box with its number, and its text beside it, which
    // wraps (a proposal may be 108 characters) and ticks the box when clicked.
    auto* proposals = new QGridLayout;
    proposals->setColumnStretch(1, 1);
    for (int i = 0; i < ShownMax; ++i) {
        auto* box = new QCheckBox(page);
        box->setObjectName(QStringLiteral("CB_%1").arg(i + 1));
        box->setMinimumHeight(34);
        box->setStyleSheet(
            QStringLiteral("QCheckBox { spacing: 6px; } QCheckBox::indicator { width: 22px; "
                           "height: 22px; }"));
        box->setText(QStringLiteral("%1.").arg(i + 1));
        // clicked comes from the pupil or from click(), not from setChecked, so showQuestion can
        // set the boxes without toggling the pass again.
        connect(box, &QCheckBox::clicked, this, [this, i] { CB_Click(i); });
        boxes_.push_back(box);
        auto* text = plainLabel(page, "");
        text->setObjectName(QStringLiteral("L_Proposition_%1").arg(i + 1));
        text->setWordWrap(true);
        text->installEventFilter(this);
        texts_.push_back(text);
        proposals->addWidget(box, i, 0, Qt::AlignTop);
        proposals->addWidget(text, i, 1);
    }
    layout->addLayout(proposals);
    lVide_ = plainLabel(page, "L_Vide");
    lVide_->setText(q(text::NoProposal));
    layout->addWidget(lVide_);
    layout->addStretch();

    auto* lApercu = plainLabel(page, "L_Apercu");
    lApercu->setText(
        QStringLiteral("Aller à la question (en orange, sans ✓ : pas encore de réponse) :"));
    layout->addWidget(lApercu);
    apercu_ = new QWidget(page);
    apercu_->setObjectName(QStringLiteral("Apercu"));
    apercu_->setAccessibleName(q(text::Overview));
    auto* grid = new QGridLayout(apercu_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    layout->addWidget(apercu_);

    auto* helpRow = new QHBoxLayout;
    bAide_ = button(page, "B_AIDE", text::Help, "Appeler le professeur à l'aide");
    lAide_ = plainLabel(page, "L_Aide");
    lAide_->setWordWrap(true);
    lAide_->setAccessibleDescription(QStringLiteral("Appels à l'aide"));
    lAide_->setMinimumHeight(48);
    helpRow->addWidget(bAide_);
    helpRow->addWidget(lAide_, 1);
    layout->addLayout(helpRow);
    auto* moves = new QHBoxLayout;
    bPrecedente_ = button(page, "B_PRECEDENTE", text::Previous, "Question précédente");
    bSuivante_ = button(page, "B_SUIVANTE", text::Next, "Question suivante");
    bTerminer_ = button(page, "B_TERMINER", text::Finish, "Terminer et remettre le test");
    moves->addWidget(bPrecedente_);
    moves->addWidget(bSuivante_);
    moves->addStretch();
    moves->addWidget(bTerminer_);
    layout->addLayout(moves);
    for (QPushButton* b : {bPrecedente_, bSuivante_, bAide_, bTerminer_}) {
        b->setAutoDefault(false);
    }
    connect(bPrecedente_, &QPushButton::clicked, this, &TakerWindow::B_PRECEDENTEClick);
    connect(bSuivante_, &QPushButton::clicked, this, &TakerWindow::B_SUIVANTEClick);
    connect(bAide_, &QPushButton::clicked, this, &TakerWindow::B_AIDEClick);
    connect(bTerminer_, &QPushButton::clicked, this, &TakerWindow::B_TERMINERClick);
    pages_->addWidget(page);
}

void TakerWindow::buildHandedIn() {
    auto* page = new QWidget(pages_);
    handedInPage_ = page;
    page->setObjectName(QStringLiteral("P_Remis"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    lRemis_ = plainLabel(page, "L_Remis");
    lRemis_->setText(q(text::HandedIn));
    lRemis_->setAlignment(Qt::AlignCenter);
    QFont title = lRemis_->font();
    title.setPointSize(18);
    title.setBold(true);
    lRemis_->setFont(title);
    layout->addWidget(lRemis_);
    lFichier_ = plainLabel(page, "L_Fichier");
    lFichier_->setAlignment(Qt::AlignCenter);
    lFichier_->setWordWrap(true);
    layout->addWidget(lFichier_);
    auto* bFermer = button(page, "B_FERMER", "Fermer", "Fermer TALOXE");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(bFermer);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    connect(bFermer, &QPushButton::clicked, this, &QWidget::close);
    // Enter closes as Space does on the button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), page);
        // Works only while the focus is inside this page, which is why the hand-in gives it to
        // B_FERMER. Enter on the other pages does not reach this shortcut.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, bFermer, &QPushButton::click);
    }
    pages_->addWidget(page);
}

void TakerWindow::addShortcuts() {
    QWidget* page = questionPage_;
    // 1 to 8, on the keypad too, and the same keys of a French keyboard
    // without Shift (& é " ' ( - è _); they act while the question page is
    // on view, wherever the focus is.
    const Qt::Key azerty[ShownMax] = {Qt::Key_Ampersand,  Qt::Key_Eacute,    Qt::Key_QuoteDbl,
                                      Qt::Key_Apostrophe, Qt::Key_ParenLeft, Qt::Key_Minus,
                                      Qt::Key_Egrave,     Qt::Key_Underscore};
    for (int i = 0; i < ShownMax; ++i) {
        // Qt's digit keys have consecutive codes: i = 2 gives Key_3, which calls toggleShown(2),
        // the third proposal on screen.
        const auto digit = static_cast<Qt::Key>(Qt::Key_1 + i);
        for (const QKeySequence& keys :
             {QKeySequence(digit), QKeySequence(Qt::KeypadModifier | digit),
              QKeySequence(azerty[i])}) {
            // The shortcut belongs to the page and is silent while the page is hidden, so a digit
            // typed into the name field does not tick anything.
            auto* shortcut = new QShortcut(keys, page);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, i] { toggleShown(i); });
        }
    }
    auto moveKeys = [&](std::initializer_list<Qt::Key> keys, void (TakerWindow::*slot)()) {
        for (const Qt::Key key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(key), page);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, slot);
        }
    };
    // Shortcuts are matched before the focused widget sees the key, so the arrows change the
    // question instead of moving the focus between the boxes. They call the slots directly, even
    // while the matching button is disabled, so the slots test the position themselves.
    moveKeys({Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp}, &TakerWindow::B_PRECEDENTEClick);
    moveKeys({Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown}, &TakerWindow::B_SUIVANTEClick);
}

// When the file cannot be used, the session, title and page stay as they were, since nothing is
// touched before the read has succeeded. On success a new session replaces the old one and the
// window returns to the welcome page.
bool TakerWindow::openQuestionnaire(const std::string& path) {
    auto test = openTest(path);
    if (auto* message = std::get_if<std::string>(&test)) {
        setup_.boxes.tell(this, Tone::Error, q(*message));
        return false;
    }
    session_ = std::make_unique<TestSession>(
        std::get<TestFile>(std::move(test)),
        TakerPorts{setup_.clock, setup_.output, setup_.journalFolder});
    const QString name = q(session_->test().displayName);
    setWindowTitle(QStringLiteral("TALOXE - ") + name);
    lQcm_->setText(QStringLiteral("Questionnaire : ") + name);
    const auto count = session_->questionCount();
    lNombre_->setText(count == 1 ? QStringLiteral("1 question")
                                 : QStringLiteral("%1 questions").arg(count));

    // Needed only when the page already exists from an earlier questionnaire; otherwise
    // questionPage() fills the overview when it builds the page.
    if (questionPage_ != nullptr) {
        fillOverview();
    }
    // Holds until the pupil starts; B_COMMENCERClick then sets the order of the pass.
    order_ = fileOrder(session_->test().records);
    eNom_->clear();
    lErreur_->clear();
    pages_->setCurrentIndex(0);
    eNom_->setFocus();
    return true;
}

// One button a question, in the pupil's order.
void TakerWindow::fillOverview() {
    // The cast relies on buildQuestion giving apercu_ a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(apercu_->layout());
    for (QPushButton* b : overview_) {
        // Deleting a button also takes it out of the grid and out of its parent. The pointers left
        // in overview_ are dropped by the clear() below.
        delete b;
    }
    overview_.clear();
    // Here question is a place on screen. Each button looks order_ up when it is clicked, not when
    // it is made, so the grid stays right when the order is settled after it was filled.
    for (std::size_t question = 0; question < session_->questionCount(); ++question) {
        auto* b = new QPushButton(QString::number(question + 1), apercu_);
        b->setObjectName(QStringLiteral("Q_%1").arg(question + 1));
        b->setFixedSize(56, 36);
        b->setAutoDefault(false);
        // A mouse click on the overview leaves the focus where it was; Tab still reaches the
        // buttons.
        b->setFocusPolicy(Qt::TabFocus);
        // The button at this place shows the question at this place of the pupil's order.
        connect(b, &QPushButton::clicked, this,
                [this, question] { move(order_.questions[question]); });
        // Ten a row: twenty questions fit the window.
        grid->addWidget(b, static_cast<int>(question / 10), static_cast<int>(question % 10));
        overview_.push_back(b);
    }
    // The empty eleventh column takes the spare width and keeps the rows packed to the left. Place
    // 12, labelled 13, sits in row 1, column 2.
    grid->setColumnStretch(10, 1);
}

// Goes through the name check, the search for an unfinished pass, the offer to resume it and, for
// a new pass, the sheets already handed in. A return before start or resume leaves the pupil on
// the welcome page, free to correct the name and press again.
void TakerWindow::B_COMMENCERClick() {
    if (!session_ || session_->stage() != TestSession::Stage::Welcome) {
        return;
    }
    const auto checked = checkPupilName(eNom_->text().toStdString());
    if (const auto* refused = std::get_if<NameRefused>(&checked)) {
        lErreur_->setText(q(refused->message));
        eNom_->setFocus();
        return;
    }
    lErreur_->clear();
    // From here on the name is the one the check returned, in the code page that the session's
    // methods expect, not the text as typed.
    const std::string& name = std::get<std::string>(checked);
    const auto open = session_->unfinishedPass(name);
    // A journal that does not hold up is not gone on with, nor passed over:
    // the teacher is to see it.
    if (const auto refused = open ? refusalToResume(*open) : std::nullopt) {
        setup_.boxes.tell(this, Tone::Error, q(*refused));
        return;
    }
    bool resumed = false;
    if (open) {
        // The start text is cut by place: the first 10 characters are shown as the date, and what
        // follows the separator at index 10 as the time.
        const QString start = q(open->startText);
        const QString question =
            QStringLiteral("Un test de ce questionnaire commencé le %1 à %2 au nom de « %3 » "
                           "n'a pas été remis.\n\nVeux-tu le continuer là où il s'est arrêté ?\n"
                           "(Non : commencer un nouveau test.)")
                .arg(start.left(10), start.mid(11), fromAnsi(open->pupilName));
        // Continuing is the default: Enter pressed twice never throws a pass away.
        if (setup_.boxes.ask(this, question, Default::Oui)) {
            session_->resume(*open);
            resumed = true;
        }
    }
    const auto& records = session_->test().records;
    if (resumed) {
        // A resumed pass takes its order from the journal, so the pupil finds the same numbering
        // as before. Drawing a new shuffle here would put other questions under the numbers the
        // pupil knows.
        order_ = orderOf(session_->pass(), records);
    } else {
        // A second pass under the same name is the teacher's call.
        if (const auto sheets = session_->handedInSheets(name); !sheets.empty()) {
            // The sheets come in the order of their file names, so this is the last by name; the
            // message gives the others only as a count.
            const auto& last = sheets.back();
            // The end as the sheet gives it, JJ/MM/AAAA HH:MM:SS.
            const QString end = fromAnsi(last.endText);
            // 16 characters are the date, a space and HH:MM, so the seconds are dropped. A shorter
            // end text leaves the date and time out of the message.
            const QString when =
                end.size() >= 16 ? QStringLiteral(" le %1 à %2").arg(end.left(10), end.mid(11, 5))
                                 : QString();
            const QString warning =
                QStringLiteral("Tu as déjà remis ce test%1 (fichier %2%3).\n\nUn deuxième test "
                               "sous le même nom ne se fait qu'avec l'accord de ton professeur. "
                               "Veux-tu vraiment le recommencer ?")
                    .arg(when, q(last.fileName),
                         sheets.size() > 1
                             ? QStringLiteral(", et %1 autre(s)").arg(sheets.size() - 1)
                             : QString());
            if (!setup_.boxes.ask(this, warning, Default::Non)) {
                eNom_->setFocus();
                return;
            }
        }
        session_->start(name);
        order_ = setup_.shuffle ? shuffledOrder(records, *setup_.shuffle) : fileOrder(records);
        // keepOrder needs a started pass with no action in it yet, so it stands between start and
        // goTo. With the order {2, 0, 1} the pupil's first question is index 2 of the file, and
        // goTo puts the pass there.
        if (setup_.shuffle) {
            session_->keepOrder(order_);
            session_->goTo(order_.questions.front()); // the pupil's first question
        }
    }
    // questionPage() builds the page on the first start, so it has to come before showQuestion,
    // which writes to the page's widgets.
    pages_->setCurrentWidget(questionPage());
    showQuestion();
    // The name field is gone: the keys go to the question.
    (shown_.empty() ? static_cast<QWidget*>(bSuivante_) : boxes_.front())->setFocus();
    // Comes last, so that a warning about the journal opens over the question page, once the pass
    // is under way.
    warnIfJournalBroken();
}

// Called after a start, a tick, a move or a help call. The flag keeps the warning to one showing,
// since journalWorks() would otherwise bring it back at each action.
void TakerWindow::warnIfJournalBroken() {
    if (session_ && !session_->journalWorks() && !journalWarned_) {
        journalWarned_ = true;
        setup_.boxes.tell(this, Tone::Warning, q(text::JournalBroken));
    }
}

// Redraws the page from the session and order_, so it can be called after any change. With the
// order {2, 0, 1} and the pass at question 0, the position is 1: the page reads "Question 2 sur 3"
// and shows record 0.
void TakerWindow::showQuestion() {
    const std::size_t position = shownPosition();
    const std::size_t current = order_.questions[position];
    const QuestionRecord& record = session_->test().records[current];
    lNumero_->setText(
        QStringLiteral("Question %1 sur %2").arg(position + 1).arg(session_->questionCount()));
    lQuestion_->setText(fromAnsi(record.questionText().view()));
    // Indexed by the question's place in the file, not on screen. The list holds record slots (1
    // to 8) in the pupil's order: {3, 1} puts slot 3 in the first box and slot 1 in the second,
    // and CB_Click reads it to know which slot a box stands for.
    shown_ = order_.proposals[current];
    for (int i = 0; i < ShownMax; ++i) {
        QCheckBox* box = boxes_[static_cast<std::size_t>(i)];
        if (i < static_cast<int>(shown_.size())) {
            const int slot = shown_[static_cast<std::size_t>(i)];
            const QString proposal = fromAnsi(record.proposalText(slot).view());
            texts_[static_cast<std::size_t>(i)]->setText(proposal);
            box->setAccessibleName(QStringLiteral("Proposition %1 : %2").arg(i + 1).arg(proposal));
            box->setChecked(session_->isTicked(current, slot));
            box->show();
            texts_[static_cast<std::size_t>(i)]->show();
        } else {
            box->hide();
            texts_[static_cast<std::size_t>(i)]->hide();
        }
    }
    lVide_->setVisible(shown_.empty());
    bPrecedente_->setEnabled(position > 0);
    bSuivante_->setEnabled(position + 1 < session_->questionCount());
    refreshOverview();
    refreshHelp();
}

void TakerWindow::refreshOverview() {
    const std::size_t current = shownPosition();
    for (std::size_t question = 0; question < overview_.size(); ++question) {
        QPushButton* b = overview_[question];
        // The answer is a mask with one bit for each proposal, so any value but 0 means at least
        // one tick. It is kept by file index, hence the way through order_.
        const bool answered = session_->pass().answers[order_.questions[question]] != 0;
        QString style = QStringLiteral("font-size: 13pt; border: 1px solid #707070; "
                                       "border-radius: 4px; ") +
                        (answered ? QStringLiteral("background: #c9ecc9;")
                                  : QStringLiteral("background: #ffc870;"));
        // The later border declaration wins over the grey one set above.
        if (question == current) {
            style += QStringLiteral(" border: 3px solid #1a4fa0; font-weight: bold;");
        }
        b->setStyleSheet(style);
        // Not by colour alone: an answered question carries a tick.
        b->setText(answered ? QStringLiteral("%1 ✓").arg(question + 1)
                            : QString::number(question + 1));
        b->setAccessibleName(
            QStringLiteral("Question %1, %2%3")
                .arg(question + 1)
                .arg(answered ? QStringLiteral("répondue") : QStringLiteral("sans réponse"))
                .arg(question == current ? QStringLiteral(", affichée") : QString()));
    }
}

void TakerWindow::refreshHelp() {
    const int calls = session_->pass().helpCalls;
    if (calls == 0) {
        lAide_->setText(QStringLiteral("Besoin d'aide ? Appuie sur « Appel à l'aide » : chaque "
                                       "appel est compté."));
    } else {
        lAide_->setText(QStringLiteral("Appels à l'aide : %1. Lève la main, ton professeur arrive. "
                                       "Chaque appel est compté.")
                            .arg(calls));
    }
}

// A label sends no click signal, so the mouse release is caught here. click() flips the box and
// emits clicked, which brings the tick to CB_Click by the same path as a click on the box itself.
// Returning true ends the event there.
bool TakerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            if (watched == texts_[i]) {
                boxes_[i]->click(); // as a click on its box
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// shownIndex is the place on screen from 0, and shown_ turns it into the record's slot. Afterwards
// showQuestion sets the boxes from the session again, so the screen shows what the pass really
// holds.
void TakerWindow::CB_Click(int shownIndex) {
    // The box has already changed; the pass follows it.
    if (!session_ || shownIndex >= static_cast<int>(shown_.size())) {
        return;
    }
    session_->toggle(session_->pass().current, shown_[static_cast<std::size_t>(shownIndex)]);
    showQuestion();
    warnIfJournalBroken();
}

// Used by the keys. Here the box has not changed yet, but that makes no difference: CB_Click
// toggles the pass, and showQuestion then sets the box from it. The range test makes key 7 do
// nothing on a question with four proposals.
void TakerWindow::toggleShown(int shownIndex) {
    if (!session_ || session_->stage() != TestSession::Stage::Running ||
        shownIndex >= static_cast<int>(shown_.size())) {
        return;
    }
    CB_Click(shownIndex);
}

// Takes the question's index in the file, not its place on screen; callers that start from a place
// go through order_.questions first.
void TakerWindow::move(std::size_t question) {
    if (!session_ || session_->stage() != TestSession::Stage::Running ||
        question >= session_->questionCount()) {
        return;
    }
    session_->goTo(question);
    showQuestion();
    warnIfJournalBroken();
}

// Finds where the pupil sees the current question: with the order {2, 0, 1} and current 1 it gives
// 2. A current question that is not in the order counts as the first place. session_ must be set,
// so callers test it before.
std::size_t TakerWindow::shownPosition() const {
    const auto& questions = order_.questions;
    const auto at = std::find(questions.begin(), questions.end(), session_->pass().current);
    return at == questions.end() ? 0 : static_cast<std::size_t>(at - questions.begin());
}

void TakerWindow::B_PRECEDENTEClick() {
    // The position is tested before the subtraction because it is unsigned: 0 - 1 would wrap to a
    // huge index.
    if (session_ && session_->stage() == TestSession::Stage::Running && shownPosition() > 0) {
        move(order_.questions[shownPosition() - 1]);
    }
}

void TakerWindow::B_SUIVANTEClick() {
    if (session_ && session_->stage() == TestSession::Stage::Running &&
        shownPosition() + 1 < order_.questions.size()) {
        move(order_.questions[shownPosition() + 1]);
    }
}

void TakerWindow::B_AIDEClick() {
    if (!session_ || session_->stage() != TestSession::Stage::Running) {
        return;
    }
    session_->callForHelp();
    // A help call changes only the counter, so the rest of the page is not redrawn.
    refreshHelp();
    warnIfJournalBroken();
}

void TakerWindow::B_TERMINERClick() {
    if (!session_ || session_->stage() != TestSession::Stage::Running) {
        return;
    }
    QString question = QStringLiteral("Veux-tu vraiment remettre ton test ?");
    // The questions as the pupil numbers them.
    std::vector<std::size_t> empty;
    // Collects places on screen, not file indexes: with the order {2, 0, 1} and question 0
    // unticked, it holds 1 and the message names question 2, the number the pupil knows.
    for (std::size_t position = 0; position < order_.questions.size(); ++position) {
        if (session_->pass().answers[order_.questions[position]] == 0) {
            empty.push_back(position);
        }
    }
    if (empty.size() == 1) {
        question += QStringLiteral("\n\nAttention : la question %1 n'a aucune case cochée.")
                        .arg(empty.front() + 1);
    } else if (!empty.empty()) {
        question += QStringLiteral("\n\nAttention : les questions %1 n'ont aucune case cochée.")
                        .arg(questionList(empty));
    }
    // Questions without a tick are only pointed out; Oui hands the test in all the same.
    if (!setup_.boxes.ask(this, question, Default::Non)) {
        return;
    }
    const auto handIn = session_->handIn();
    if (!handIn.handedIn) {
        setup_.boxes.tell(this, Tone::Error, q(handIn.message));
        // The question page stays on view, so the pupil can press the button again.
        return;
    }
    // Builds the page on first use, which also sets lFichier_; the call has to stay ahead of the
    // line below.
    QWidget* handedIn = handedInPage();
    lFichier_->setText(
        QStringLiteral("Tes réponses sont dans le fichier %1.").arg(q(handIn.fileName)));
    pages_->setCurrentWidget(handedIn);
    // The button is a local of buildHandedIn, so it is found by its object name, which must stay
    // the same in both places.
    handedIn->findChild<QPushButton*>(QStringLiteral("B_FERMER"))->setFocus();
}

// The question is put only while a pass is running; on the welcome page and after the hand-in the
// window closes at once. Escape in the box counts as Non and keeps the window open. Nothing is
// saved here, because the session writes each action to the journal as it happens.
void TakerWindow::closeEvent(QCloseEvent* event) {
    if (session_ && session_->stage() == TestSession::Stage::Running &&
        !setup_.boxes.ask(this,
                          QStringLiteral("Ton test n'est pas remis. Veux-tu vraiment fermer "
                                         "TALOXE ?\n\nTes réponses sont gardées : avec le "
                                         "même nom et le même questionnaire, tu pourras "
                                         "continuer plus tard."),
                          Default::Non)) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace talora::taker
