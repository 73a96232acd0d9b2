/*
 * Shows one questionnaire for editing: the question list, the fields of the current question, its
 * two previews, and the grading scale with the marks it gives. The document object holds the data;
 * the handlers pass each accepted edit to it, then refresh the widgets from it. current_ (-1 when
 * there is no question) and currentSlot_ say which question and proposal the commands act on.
 * While updating_ is true, signals raised by the window's own filling are ignored, so that they
 * don't come back as edits. Commands that replace the questionnaire first ask about unsaved
 * changes, and messages and dialogs go through the prompts object given at construction.
 */
#include "editor_window.h"

#include "ansi_text.h"

#include "ansi.h"
#include "marking/marks.h"
#include "marking/tally.h"
#include "plain_text.h"
#include "questionnaire_document.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <future>

namespace talora::editor {
namespace {

// The lines the command line gives, each with its first letter in capital.
QStringList reportLines(const std::vector<std::string>& lines) {
    // One output line for each input line, in the same order, which importCommand relies on when
    // it takes the front of a one-line report. An empty line stays empty, since it has no first
    // letter to change.
    QStringList out;
    for (const auto& line : lines) {
        QString text = fromUtf8(line);
        if (!text.isEmpty()) {
            text[0] = text[0].toUpper();
        }
        out << text;
    }
    return out;
}

// A label whose text a screen reader says as it stands (Qt names a label by
// its text and tells the reader when it changes); what it is for goes into
// its description.
QLabel* describedLabel(QWidget* parent, const char* name, const QString& what) {
    QLabel* label = plainLabel(parent, name);
    label->setAccessibleDescription(what);
    return label;
}

// The face carries one word, and "Monter" or "Supprimer" stands on both the question row and the
// proposal row; the longer text, used as accessible name and tooltip, tells them apart. The parent
// owns the button.
QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& accessible) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    return b;
}

// One byte of the code page is one character.
QString bytesLeftText(int left) {
    return left == 1 ? QStringLiteral("1 caractère restant")
                     : QStringLiteral("%1 caractères restants").arg(left);
}

} // namespace

// EditorPrompts is abstract, so prompts_ refers to the caller's object, which must outlive the
// window. The builders run first because newQuestionnaire() fills the widgets they create, and
// fitScreen() follows because the minimum size depends on the finished layout. started_ is set
// last: until then refreshPreviews() leaves the grid unbuilt.
EditorWindow::EditorWindow(EditorPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("EditorWindow"));
    buildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    // Stretch 0 for the list and the right column, 1 for the middle: extra width goes to the
    // question's texts.
    layout->addWidget(buildQuestionList(), 0);
    auto* middle = new QVBoxLayout;
    middle->addWidget(buildQuestionEditor(), 1);
    layout->addLayout(middle, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(buildPreviews(), 1);
    right->addWidget(buildScale(), 0);
    layout->addLayout(right, 0);
    setCentralWidget(central);
    // The status bar's message is what a screen reader says of it.
    statusBar()->setAccessibleName(QStringLiteral("Barre d'état"));
    // The signal also comes with an empty text when a message times out, which puts the bar's own
    // name back.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        statusBar()->setAccessibleName(message.isEmpty() ? QStringLiteral("Barre d'état")
                                                         : message);
    });
    newQuestionnaire();
    fitScreen();
    started_ = true;
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::fitScreen() {
    // 1280 x 760 where the screen has the room; inside it on a smaller one
    // (1366 x 768, 1280 x 720 less the desktop's panels), status bar included.
    QSize size(1280, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // The window's frame: a title bar and borders of a usual desktop.
        const QSize frame(16, 40);
        // Example: a panel leaves 1366 x 740 of the screen; less the frame that is 1350 x 700, so
        // the window becomes 1280 x 700. The minimum size is applied last and wins over the
        // screen's room, so a very small screen gets a window larger than itself.
        size = size.boundedTo(room.size() - frame).expandedTo(minimumSizeHint());
        resize(size);
        // Centred in the room. When the window is larger than the room the offset would be
        // negative; the 0 keeps the top left corner, and with it the menus, in view.
        move(room.left() + std::max(0, (room.width() - frameGeometry().width()) / 2),
             room.top() + std::max(0, (room.height() - frameGeometry().height()) / 2));
        return;
    }
    resize(size);
}

void EditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Fichier"));
    // Takes the menu as a parameter because the export entries go into a submenu. The slot is
    // copied into the connection, so the small lambdas passed below may be temporaries. An empty
    // key sequence means no shortcut.
    const auto add = [&](QMenu* menu, const char* name, const QString& text, QKeySequence shortcut,
                         auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(file, "A_NOUVEAU", QStringLiteral("&Nouveau"), QKeySequence::New,
        [this] { newQuestionnaire(); });
    add(file, "A_OUVRIR", QStringLiteral("&Ouvrir..."), QKeySequence::Open,
        [this] { openCommand(); });
    add(file, "A_ENREGISTRER", QStringLiteral("&Enregistrer"), QKeySequence::Save,
        [this] { saveCommand(); });
    add(file, "A_ENREGISTRER_SOUS", QStringLiteral("Enregistrer &sous..."), QKeySequence::SaveAs,
        [this] { saveAsCommand(); });
    file->addSeparator();
    add(file, "A_IMPORTER", QStringLiteral("&Importer une banque Moodle..."), QKeySequence(),
        [this] { importCommand(); });
    QMenu* exports = file->addMenu(QStringLiteral("E&xporter pour Moodle"));
    add(exports, "A_EXPORTER_GIFT", QStringLiteral("en &GIFT..."), QKeySequence(),
        [this] { exportCommand(BankFormat::Gift); });
    add(exports, "A_EXPORTER_AIKEN", QStringLiteral("en &Aiken..."), QKeySequence(),
        [this] { exportCommand(BankFormat::Aiken); });
    add(exports, "A_EXPORTER_XML", QStringLiteral("en Moodle &XML..."), QKeySequence(),
        [this] { exportCommand(BankFormat::MoodleXml); });
    file->addSeparator();
    // Goes through close() and so through closeEvent(), which asks about unsaved changes as it
    // does for the window's own close button.
    add(file, "A_QUITTER", QStringLiteral("&Quitter"), QKeySequence::Quit, [this] { close(); });
}

QWidget* EditorWindow::buildQuestionList() {
    auto* box = new QGroupBox(QStringLiteral("Questions (20 au plus)"), this);
    box->setObjectName(QStringLiteral("G_QUESTIONS"));
    auto* layout = new QVBoxLayout(box);
    listeQ_ = new QListWidget(box);
    listeQ_->setObjectName(QStringLiteral("Liste_Q"));
    listeQ_->setAccessibleName(QStringLiteral("Liste des questions"));
    listeQ_->setMinimumWidth(240); // the window fits a 1280-pixel screen
    listeQ_->setWordWrap(true);
    listeQ_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(listeQ_, 1);
    // The signal also comes when refreshList() clears and refills the list and when showQuestion()
    // selects a row; updating_ is true then, and reacting would call showQuestion() again from
    // inside the filling. Row -1 means that no row is selected.
    connect(listeQ_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating_ && row >= 0) {
            showQuestion(row);
        }
    });
    // The three arrays here and EditCommands share one index: entry i names, labels and describes
    // the button that sends EditCommands[i]. Reordering one of them alone would make a button do
    // something other than what it says.
    static const char* names[] = {"B_AJOUTER_Q", "B_SUPPRIMER_Q", "B_MONTER_Q", "B_DESCENDRE_Q",
                                  "B_DUPLIQUER_Q"};
    const QString texts[] = {QStringLiteral("Ajouter"), QStringLiteral("Supprimer"),
                             QStringLiteral("Monter"), QStringLiteral("Descendre"),
                             QStringLiteral("Dupliquer")};
    const QString accessible[] = {
        QStringLiteral("Ajouter une question après celle-ci"),
        QStringLiteral("Supprimer la question"), QStringLiteral("Monter la question"),
        QStringLiteral("Descendre la question"), QStringLiteral("Dupliquer la question")};
    auto* buttons = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        questionButtons_[static_cast<std::size_t>(i)] =
            button(box, names[i], texts[i], accessible[i]);
        // Three buttons to a row: the fifth, i = 4, lands in row 1, column 1.
        buttons->addWidget(questionButtons_[static_cast<std::size_t>(i)], i / 3, i % 3);
        connect(questionButtons_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { questionCommand(EditCommands[static_cast<std::size_t>(i)]); });
    }
    layout->addLayout(buttons);
    return box;
}

QWidget* EditorWindow::buildQuestionEditor() {
    auto* box = new QGroupBox(QStringLiteral("Question"), this);
    box->setObjectName(QStringLiteral("G_QUESTION"));
    auto* layout = new QVBoxLayout(box);
    lNumero_ = describedLabel(box, "L_Numero", QStringLiteral("Numéro de la question"));
    layout->addWidget(lNumero_);
    eQuestion_ = new QPlainTextEdit(box);
    eQuestion_->setObjectName(QStringLiteral("E_Question"));
    eQuestion_->setAccessibleName(QStringLiteral("Texte de la question"));
    // Tab moves on to the next field instead of putting a tab character into the question.
    eQuestion_->setTabChangesFocus(true);
    eQuestion_->setFixedHeight(80);
    layout->addWidget(eQuestion_);
    // This signal comes for changes made by the program as well as by the user, which is why
    // questionTextEdited() tests updating_ and why the window sets it around each setPlainText().
    connect(eQuestion_, &QPlainTextEdit::textChanged, this, [this] { questionTextEdited(); });
    lResteQ_ = describedLabel(box, "L_Reste_Q", QStringLiteral("Octets restants pour la question"));
    lResteQ_->setAlignment(Qt::AlignRight);
    layout->addWidget(lResteQ_);

    auto* grid = new QGridLayout;
    for (int k = 0; k < 8; ++k) {
        const auto s = static_cast<std::size_t>(k);
        auto* number = new QLabel(QString::number(k + 1), box);
        number->setObjectName(QStringLiteral("L_Prop%1").arg(k + 1));
        eProp_[s] = new QLineEdit(box);
        eProp_[s]->setObjectName(QStringLiteral("E_Prop%1").arg(k + 1));
        eProp_[s]->setAccessibleName(QStringLiteral("Proposition %1").arg(k + 1));
        // The text field and the check box of a proposal are both watched, so that entering either
        // one makes that proposal the one the buttons below act on (see eventFilter).
        eProp_[s]->installEventFilter(this);
        number->setBuddy(eProp_[s]);
        cbCorrecte_[s] = new QCheckBox(QStringLiteral("correcte"), box);
        cbCorrecte_[s]->setObjectName(QStringLiteral("CB_Correcte%1").arg(k + 1));
        cbCorrecte_[s]->setAccessibleName(QStringLiteral("Proposition %1 correcte").arg(k + 1));
        cbCorrecte_[s]->installEventFilter(this);
        lReste_[s] = describedLabel(
            box, "", QStringLiteral("Octets restants pour la proposition %1").arg(k + 1));
        lReste_[s]->setObjectName(QStringLiteral("L_Reste%1").arg(k + 1));
        lReste_[s]->setMinimumWidth(130);
        grid->addWidget(number, k, 0);
        grid->addWidget(eProp_[s], k, 1);
        grid->addWidget(cbCorrecte_[s], k, 2);
        grid->addWidget(lReste_[s], k, 3);
        // textEdited comes for the user's typing and not for setText(), whereas toggled below also
        // comes for setChecked(). Filling the check boxes therefore needs the updating_ guard.
        connect(eProp_[s], &QLineEdit::textEdited, this,
                [this, k](const QString& text) { proposalTextEdited(k, text); });
        connect(cbCorrecte_[s], &QCheckBox::toggled, this,
                [this, k](bool checked) { correctToggled(k, checked); });
    }
    layout->addLayout(grid);
    // Same index as EditCommands, as for the question buttons; here the first command inserts an
    // empty proposal at the chosen place.
    static const char* names[] = {"B_AJOUTER_P", "B_SUPPRIMER_P", "B_MONTER_P", "B_DESCENDRE_P",
                                  "B_DUPLIQUER_P"};
    const QString texts[] = {QStringLiteral("Insérer"), QStringLiteral("Supprimer"),
                             QStringLiteral("Monter"), QStringLiteral("Descendre"),
                             QStringLiteral("Dupliquer")};
    const QString accessible[] = {
        QStringLiteral("Insérer une proposition vide ici"),
        QStringLiteral("Supprimer la proposition"), QStringLiteral("Monter la proposition"),
        QStringLiteral("Descendre la proposition"), QStringLiteral("Dupliquer la proposition")};
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Proposition choisie :"), box));
    for (int i = 0; i < 5; ++i) {
        proposalButtons_[static_cast<std::size_t>(i)] =
            button(box, names[i], texts[i], accessible[i]);
        buttons->addWidget(proposalButtons_[static_cast<std::size_t>(i)]);
        connect(proposalButtons_[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { proposalCommand(EditCommands[static_cast<std::size_t>(i)]); });
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    lRefus_ = describedLabel(box, "L_Refus", QStringLiteral("Saisie refusée"));
    lRefus_->setWordWrap(true);
    // Red and bold from its first refusal on (see showRefusal): empty, it
    // takes the same room, and its bold font is not loaded at the start.
    layout->addWidget(lRefus_);
    lAvertissements_ = describedLabel(box, "L_Avertissements", QStringLiteral("Avertissements"));
    lAvertissements_->setWordWrap(true);
    // In amber; a palette, not a style sheet, so that the window comes up
    // without Qt's style sheet machinery.
    QPalette amber = lAvertissements_->palette();
    amber.setColor(QPalette::WindowText, QColor(0x8a, 0x5a, 0x00));
    lAvertissements_->setPalette(amber);
    layout->addWidget(lAvertissements_);
    layout->addStretch();
    return box;
}

// Two tabs: the pupil's view is a label filled from the start, the grid a table built on demand by
// grid() inside an empty page. The page exists at once so that its tab can be there before the
// table is.
QWidget* EditorWindow::buildPreviews() {
    apercu_ = new QTabWidget(this);
    apercu_->setObjectName(QStringLiteral("P_Apercu"));
    apercu_->setAccessibleName(QStringLiteral("Aperçus de la question"));
    apercuEleve_ = describedLabel(apercu_, "Apercu_Eleve",
                                  QStringLiteral("Aperçu de la question pour l'élève dans TALOXE"));
    apercuEleve_->setWordWrap(true);
    apercuEleve_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    apercuEleve_->setMargin(10);
    apercuEleve_->setMinimumWidth(320);
    // The pupil's 12-point text on white.
    QFont pupilFont = apercuEleve_->font();
    pupilFont.setPointSize(12);
    apercuEleve_->setFont(pupilFont);
    QPalette white = apercuEleve_->palette();
    white.setColor(QPalette::Window, Qt::white);
    apercuEleve_->setPalette(white);
    // A label does not paint its background by itself; without this the white set in the palette
    // would not show.
    apercuEleve_->setAutoFillBackground(true);
    apercu_->addTab(apercuEleve_, QStringLiteral("L'élève (TALOXE)"));
    // The grid's page is empty until the grid is first needed (see grid()):
    // it is not on view when the window comes up.
    apercuGrillePage_ = new QWidget(apercu_);
    auto* page = new QVBoxLayout(apercuGrillePage_);
    page->setContentsMargins(0, 0, 0, 0);
    apercu_->setMinimumWidth(360);
    apercu_->addTab(apercuGrillePage_, QStringLiteral("La grille (TALOVUE)"));
    // Covers the first look at the grid's tab when no refresh has built the table yet. After that
    // the table exists and refreshPreviews() keeps it up to date, so switching tabs has nothing
    // more to do.
    connect(apercu_, &QTabWidget::currentChanged, this, [this](int index) {
        if (apercu_->widget(index) == apercuGrillePage_ && apercuGrille_ == nullptr) {
            refreshGrid(*grid());
        }
    });
    return apercu_;
}

QWidget* EditorWindow::buildScale() {
    auto* box = new QGroupBox(QStringLiteral("Barème"), this);
    box->setObjectName(QStringLiteral("G_BAREME"));
    auto* layout = new QVBoxLayout(box);
    lBareme_ = describedLabel(box, "L_Bareme", QStringLiteral("Fichier du barème"));
    lBareme_->setWordWrap(true);
    layout->addWidget(lBareme_);
    auto* form = new QFormLayout;
    // The order good, forgotten, bad, help is also that of eCoef_ and of the values in
    // showScale(); the places are matched by index alone.
    static const char* names[] = {"E_Bonne", "E_Oubli", "E_Mauvaise", "E_Aide"};
    const QString labels[] = {QStringLiteral("Bonne réponse"), QStringLiteral("Oubli de réponse"),
                              QStringLiteral("Mauvaise réponse"),
                              QStringLiteral("Appel de l'aide")};
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QLatin1String(names[i]));
        e->setAccessibleName(QStringLiteral("Coefficient : ") + labels[i]);
        e->setMaximumWidth(110);
        eCoef_[static_cast<std::size_t>(i)] = e;
        form->addRow(labels[i] + QStringLiteral(" :"), e);
        connect(e, &QLineEdit::textEdited, this, [this](const QString& typed) {
            // The sign last typed is the one the fields show from now on.
            if (typed.contains(QLatin1Char(','))) {
                decimalSign_ = QLatin1Char(',');
            } else if (typed.contains(QLatin1Char('.'))) {
                decimalSign_ = QLatin1Char('.');
            }
            coefficientEdited();
        });
    }
    layout->addLayout(form);
    lNoteParfaite_ =
        describedLabel(box, "L_Note_Parfaite", QStringLiteral("Note d'une feuille parfaite"));
    lNoteVide_ = describedLabel(box, "L_Note_Vide", QStringLiteral("Note d'une feuille vide"));
    layout->addWidget(lNoteParfaite_);
    layout->addWidget(lNoteVide_);
    lFeuilles_ = describedLabel(box, "L_Feuilles", QStringLiteral("Feuilles de la classe"));
    lFeuilles_->setWordWrap(true);
    layout->addWidget(lFeuilles_);
    listeNotes_ = new QListWidget(box);
    listeNotes_->setObjectName(QStringLiteral("Liste_Notes"));
    listeNotes_->setAccessibleName(QStringLiteral("Notes des feuilles de la classe"));
    listeNotes_->setMaximumHeight(150);
    layout->addWidget(listeNotes_);
    return box;
}

// Only takes note of the focus: the event goes on to the base class, so the fields behave as
// usual. A click on a command button moves the focus to that button, which is not watched, so
// currentSlot_ still names the proposal last entered when the command runs.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (int k = 0; k < 8; ++k) {
            const auto s = static_cast<std::size_t>(k);
            if (watched == eProp_[s] || watched == cbCorrecte_[s]) {
                currentSlot_ = k;
                refreshButtons();
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- filling the window ---------------------------------------------------

void EditorWindow::refreshList() {
    // Clearing and refilling the list moves its current row several times; the guard keeps those
    // moves from reaching showQuestion(), so current_ survives the rebuild and is selected again
    // at the end. The flag is a plain bool set back to false here, so this must not be called from
    // inside another guarded section.
    updating_ = true;
    listeQ_->clear();
    for (int i = 0; i < document_.questionCount(); ++i) {
        auto* item = new QListWidgetItem(document_.entryText(i));
        item->setData(Qt::AccessibleTextRole, document_.entryAccessibleText(i));
        listeQ_->addItem(item);
    }
    if (current_ >= 0) {
        listeQ_->setCurrentRow(current_);
    }
    updating_ = false;
}

// Makes a question current and fills the whole editor from the document. An index past the end
// falls back to the last question: with 5 questions, 5 becomes 4; with none, 0 becomes -1, the
// state in which the fields are empty and disabled. When the number of questions has changed,
// refreshList() must have run before, since the row is selected in the list as it stands.
void EditorWindow::showQuestion(int index) {
    if (index >= static_cast<int>(document_.questionnaire().questions.size())) {
        index = static_cast<int>(document_.questionnaire().questions.size()) - 1;
    }
    current_ = index;
    // Setting the texts and the check boxes raises the same signals as a user's edit. Unguarded,
    // the handlers would write values back to the document halfway through the filling and mark it
    // as modified.
    updating_ = true;
    const bool any = current_ >= 0;
    eQuestion_->setEnabled(any);
    for (int k = 0; k < 8; ++k) {
        eProp_[static_cast<std::size_t>(k)]->setEnabled(any);
        cbCorrecte_[static_cast<std::size_t>(k)]->setEnabled(any);
    }
    if (any) {
        const auto& q = document_.questionnaire().questions[static_cast<std::size_t>(current_)];
        lNumero_->setText(QStringLiteral("Question %1 sur %2")
                              .arg(current_ + 1)
                              .arg(document_.questionnaire().questions.size()));
        eQuestion_->setPlainText(fromAnsi(q.text));
        for (int k = 0; k < 8; ++k) {
            const auto s = static_cast<std::size_t>(k);
            eProp_[s]->setText(fromAnsi(q.proposals[s].text));
            cbCorrecte_[s]->setChecked(q.proposals[s].correct);
        }
        listeQ_->setCurrentRow(current_);
    } else {
        lNumero_->setText(QStringLiteral("Aucune question"));
        eQuestion_->clear();
        for (int k = 0; k < 8; ++k) {
            eProp_[static_cast<std::size_t>(k)]->clear();
            cbCorrecte_[static_cast<std::size_t>(k)]->setChecked(false);
        }
    }
    updating_ = false;
    // A refusal concerned what was typed before, so it goes when the fields are filled anew. The
    // refreshes that follow read the document and not the widgets, hence they can wait until the
    // filling is over.
    lRefus_->clear();
    refreshCounters();
    refreshWarnings();
    refreshPreviews();
    refreshButtons();
}

void EditorWindow::refreshCounters() {
    if (current_ < 0) {
        lResteQ_->clear();
        for (auto* l : lReste_) {
            l->clear();
        }
        return;
    }
    // Counted on the document's text, which is already in code page bytes. After a refused entry
    // the document is unchanged, so the counters stay right without a refresh.
    const auto& q = document_.questionnaire().questions[static_cast<std::size_t>(current_)];
    lResteQ_->setText(bytesLeftText(bytesLeft(q.text, QuestionTextCapacity)));
    for (std::size_t k = 0; k < 8; ++k) {
        lReste_[k]->setText(bytesLeftText(bytesLeft(q.proposals[k].text, ProposalTextCapacity)));
    }
}

void EditorWindow::refreshWarnings() {
    if (current_ < 0) {
        lAvertissements_->clear();
        return;
    }
    // One line per warning. With no warning the joined text is empty, which blanks the label.
    QStringList lines;
    for (const auto& w : questionWarnings(
             document_.questionnaire().questions[static_cast<std::size_t>(current_)])) {
        lines << QStringLiteral("⚠ ") + fromUtf8(w);
    }
    lAvertissements_->setText(lines.join(QLatin1Char('\n')));
}

void EditorWindow::refreshPreviews() {
    if (current_ < 0) {
        apercuEleve_->clear();
    } else {
        apercuEleve_->setText(document_.pupilPreview(current_));
    }
    // Once the window is up the grid follows the question, built if need be;
    // before, it waits for the first change or the first look at its tab.
    if (apercuGrille_ != nullptr || started_) {
        refreshGrid(*grid());
    }
}

// Builds the table on the first call and returns the same one afterwards. Its 9 rows are the top
// row and the 8 proposals of a single question; refreshGrid() fills it, so a caller that has just
// had it built must call that too.
QTableWidget* EditorWindow::grid() {
    if (apercuGrille_ != nullptr) {
        return apercuGrille_;
    }
    apercuGrille_ = new QTableWidget(9, 3, apercuGrillePage_);
    apercuGrille_->setObjectName(QStringLiteral("Apercu_Grille"));
    apercuGrille_->setAccessibleName(
        QStringLiteral("Aperçu de la question dans la grille de TALOVUE, avec ses solutions"));
    apercuGrille_->horizontalHeader()->hide();
    apercuGrille_->verticalHeader()->hide();
    apercuGrille_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    apercuGrille_->setColumnWidth(0, 140);
    apercuGrille_->setColumnWidth(1, 125);
    apercuGrille_->horizontalHeader()->setStretchLastSection(true);
    apercuGrille_->setWordWrap(true);
    apercuGrillePage_->layout()->addWidget(apercuGrille_);
    // The page may already be on view when the table joins it; this shows the table at once.
    apercuGrille_->show();
    return apercuGrille_;
}

void EditorWindow::refreshGrid(QTableWidget& grid) {
    grid.clearContents();
    if (current_ < 0) {
        return;
    }
    // As the reviewer's grid shows it, with its solutions, for a sheet with
    // nothing ticked.
    // The questions up to this one, so that it has its own number and rows.
    Questionnaire upTo;
    // A question that recordOf() can't turn into a record is replaced by a blank one, so that the
    // questions after it keep their numbers and rows.
    for (int i = 0; i <= current_; ++i) {
        const auto record =
            recordOf(document_.questionnaire().questions[static_cast<std::size_t>(i)]);
        upTo.records[static_cast<std::size_t>(i)] = record ? *record : QuestionRecord{};
    }
    upTo.count = static_cast<std::uint8_t>(current_ + 1);
    AnswerSheet sheet;
    Tally tally;
    const GridCells cells = BuildAnswerGrid(upTo, sheet, tally);
    for (int row = 0; row < 9; ++row) {
        // The cells hold a shared top row and then 8 rows per question. For the third question,
        // current_ = 2, row 1 reads cell row 17 and row 8 reads cell row 24; row 0 reads cell row
        // 0 whatever the question.
        const auto from = static_cast<std::size_t>(row == 0 ? 0 : 8 * current_ + row);
        for (int column = 0; column < 3; ++column) {
            // The table takes ownership of each item, and clearContents() above deletes those of
            // the previous filling.
            auto* item = new QTableWidgetItem(
                fromAnsi(cells[from][static_cast<std::size_t>(column)].view()));
            item->setToolTip(item->text());
            grid.setItem(row, column, item);
        }
        // The marks as words for a screen reader.
        if (row != 0) {
            const auto words = spokenCells(cells[from][1].view(), cells[from][2].view());
            grid.item(row, 1)->setData(Qt::AccessibleTextRole, fromUtf8(words.proposal));
            grid.item(row, 2)->setData(Qt::AccessibleTextRole, fromUtf8(words.solution));
        }
    }
}

// Recomputes the marks for the present key and scale. It begins by taking the red background off
// the four fields, so a caller that wants to mark a faulty one must do so after this call.
void EditorWindow::refreshMarks() {
    for (std::size_t i = 0; i < 4; ++i) {
        eCoef_[i]->setStyleSheet(QString());
    }
    // Without a valid scale there is nothing to compute, so the two marks show "?" until the
    // coefficients can be read again.
    if (!document_.scaleValid()) {
        lNoteParfaite_->setText(QStringLiteral("Note d'une feuille parfaite : ?"));
        lNoteVide_->setText(QStringLiteral("Note d'une feuille vide : ?"));
        return;
    }
    const MarksPreview preview = document_.marks();
    lNoteParfaite_->setText(QStringLiteral("Note d'une feuille parfaite : ") +
                            fromUtf8(markCell(preview.perfect)));
    lNoteVide_->setText(QStringLiteral("Note d'une feuille vide : ") +
                        fromUtf8(markCell(preview.empty)));
    listeNotes_->clear();
    for (const auto& entry : document_.markEntries(preview)) {
        listeNotes_->addItem(entry);
    }
    // Three cases: a questionnaire without a path has no folder to look in yet; one with a path
    // may have no sheets beside it; otherwise the text gives the number of sheets listed.
    lFeuilles_->setText(
        document_.path().empty()
            ? QStringLiteral("Les feuilles de la classe sont notées ici une fois le "
                             "questionnaire enregistré dans leur dossier.")
        : preview.sheets.empty()
            ? QStringLiteral("Aucune feuille de réponses de ce questionnaire dans son dossier.")
            : QStringLiteral("Les %1 feuilles du dossier, notées comme TALOVUE les noterait avec "
                             "ce corrigé et ce barème :")
                  .arg(preview.sheets.size()));
}

void EditorWindow::refreshTitle() {
    // The file's name without its folder. A new questionnaire with changes reads "TALOEDIT - Sans
    // nom *".
    const QString name = document_.path().empty()
                             ? QStringLiteral("Sans nom")
                             : QFileInfo(QString::fromStdString(document_.path())).fileName();
    setWindowTitle(QStringLiteral("TALOEDIT - ") + name +
                   (document_.isModified() ? QStringLiteral(" *") : ""));
}

// The document decides which commands make sense for the current question and proposal, so this
// must run after each change of current_, currentSlot_ or the contents.
void EditorWindow::refreshButtons() {
    for (std::size_t i = 0; i < EditCommands.size(); ++i) {
        questionButtons_[i]->setEnabled(
            document_.questionCommandOffered(EditCommands[i], current_));
        proposalButtons_[i]->setEnabled(
            document_.proposalCommandOffered(EditCommands[i], current_, currentSlot_));
    }
    for (int k = 0; k < 8; ++k) {
        // The number labels are found by the object names given in buildQuestionEditor(); renaming
        // them there would make the arrow vanish without an error. With currentSlot_ = 2 the third
        // label reads "▶ 3".
        auto* label = findChild<QLabel*>(QStringLiteral("L_Prop%1").arg(k + 1));
        if (label) {
            label->setText(k == currentSlot_ ? QStringLiteral("▶ %1").arg(k + 1)
                                             : QString::number(k + 1));
        }
    }
}

// Sets the flag and the title together, so that the star in the title follows the flag.
void EditorWindow::setModified(bool modified) {
    document_.setModified(modified);
    refreshTitle();
}

// --- typing -----------------------------------------------------------------

void EditorWindow::refuse(const QString& why) {
    showRefusal(why);
    statusBar()->showMessage(why, 8000);
    QApplication::beep();
}

void EditorWindow::showRefusal(const QString& why) {
    // The style is set once; later refusals find it in place and change the text alone.
    if (lRefus_->styleSheet().isEmpty()) {
        lRefus_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    }
    lRefus_->setText(why);
}

// Runs after the widget has already changed, so the new text is either taken into the document or
// undone in the widget. The document is written only on acceptance, which keeps its text available
// as the one to go back to.
void EditorWindow::questionTextEdited() {
    if (updating_ || current_ < 0) {
        return;
    }
    const auto& q = document_.questionnaire().questions[static_cast<std::size_t>(current_)];
    const QString typed = eQuestion_->toPlainText();
    if (const auto why =
            typingRefusal(typed, QuestionTextCapacity, QStringLiteral("la question"))) {
        // Back to the text as it was, the cursor where the typing began.
        const QString before = fromAnsi(q.text);
        // The cursor now stands after the inserted text, and the growth in length is how far it
        // moved. Example: 3 characters pasted at position 10 put it at 13; 13 - 3 gives 10 again.
        // The clamp below keeps the result inside the restored text.
        const int cursor =
            eQuestion_->textCursor().position() - static_cast<int>(typed.size() - before.size());
        // setPlainText() raises textChanged at once; without the guard this handler would call
        // itself for the restored text and record it as an edit.
        updating_ = true;
        eQuestion_->setPlainText(before);
        QTextCursor c = eQuestion_->textCursor();
        c.setPosition(std::clamp(cursor, 0, static_cast<int>(before.size())));
        eQuestion_->setTextCursor(c);
        updating_ = false;
        refuse(*why);
        return;
    }
    // The conversion's result is used unchecked: typingRefusal() must have turned away whatever
    // utf8ToAnsi() can't convert. Keep the two in step when either changes.
    document_.setQuestionText(current_, *utf8ToAnsi(typed.toStdString()));
    lRefus_->clear();
    setModified(true);
    refreshCounters();
    refreshWarnings();
    refreshPreviews();
    if (auto* item = listeQ_->item(current_)) {
        item->setText(document_.entryText(current_));
    }
}

void EditorWindow::proposalTextEdited(int slot, const QString& text) {
    if (updating_ || current_ < 0) {
        return;
    }
    currentSlot_ = slot; // the proposal typed in is the one the commands act on
    const auto& p = document_.questionnaire()
                        .questions[static_cast<std::size_t>(current_)]
                        .proposals[static_cast<std::size_t>(slot)];
    QLineEdit* edit = eProp_[static_cast<std::size_t>(slot)];
    if (const auto why =
            typingRefusal(text, ProposalTextCapacity, QStringLiteral("une proposition"))) {
        const QString before = fromAnsi(p.text);
        // Same reckoning as for the question: one character typed at position 5 leaves the cursor
        // at 6, and 6 - 1 gives 5. No guard is needed around setText(), which does not raise
        // textEdited.
        const int cursor = edit->cursorPosition() - static_cast<int>(text.size() - before.size());
        edit->setText(before);
        edit->setCursorPosition(std::clamp(cursor, 0, static_cast<int>(before.size())));
        refuse(*why);
        return;
    }
    // As for the question's text, the unchecked conversion rests on typingRefusal() having
    // accepted the text.
    document_.setProposalText(current_, slot, *utf8ToAnsi(text.toStdString()));
    lRefus_->clear();
    setModified(true);
    refreshCounters();
    refreshWarnings();
    refreshPreviews();
    refreshButtons();
    refreshList();
}

// Ticking changes no length, so the counters are left alone, but it changes the key the sheets are
// marked against, so the marks are computed again.
void EditorWindow::correctToggled(int slot, bool checked) {
    if (updating_ || current_ < 0) {
        return;
    }
    currentSlot_ = slot;
    document_.setCorrect(current_, slot, checked);
    setModified(true);
    refreshWarnings();
    refreshPreviews();
    refreshButtons();
    refreshList();
    refreshMarks();
}

void EditorWindow::coefficientEdited() {
    // The four fields are read and handed over together whichever one was typed in; the answer
    // says for each whether it could be read.
    std::array<QString, 4> typed;
    for (std::size_t i = 0; i < 4; ++i) {
        typed[i] = eCoef_[i]->text();
    }
    const auto good = document_.setCoefficients(typed);
    setModified(true);
    // Before the colouring below, because refreshMarks() clears the background of all four fields;
    // the other way round, the faulty ones would lose their red at once.
    refreshMarks();
    if (document_.scaleValid()) {
        lRefus_->clear();
    } else {
        for (std::size_t i = 0; i < 4; ++i) {
            if (!good[i]) {
                eCoef_[i]->setStyleSheet(QStringLiteral("background: #ffd0d0;"));
            }
        }
        showRefusal(QStringLiteral("Un coefficient du barème n'est pas un nombre (par "
                                   "exemple -0,5 ou -0.5)."));
    }
}

// --- commands ---------------------------------------------------------------

// A structural change is refused while the folder holds sheets of this
// questionnaire, with the offer to go on under a new name.
bool EditorWindow::structureMayChange() {
    // The sheets are looked for at each command, since they can arrive in the folder while the
    // window is open. Without any, the command goes ahead with no question asked.
    const auto sheets = document_.sheetsForbiddingStructure();
    if (sheets.empty()) {
        return true;
    }
    if (!prompts_.confirm(this, QStringLiteral("Feuilles déjà remises"),
                          fromUtf8(document_.structureQuestion(sheets.size())))) {
        return false;
    }
    // A cancelled or failed save ends here with false. After a successful one the sheets are
    // looked for again, because the folder just chosen may hold some too; the change is allowed
    // only when there are none.
    return saveAsCommand() && document_.sheetsForbiddingStructure().empty();
}

// Checks come in order: the sheets in the folder, then the confirmation of a deletion, then the
// document's own verdict. Nothing has been changed by the command itself until the last of them.
void EditorWindow::questionCommand(EditCommand command) {
    if (!structureMayChange()) {
        return;
    }
    if (command == EditCommand::Delete &&
        (current_ < 0 ||
         !prompts_.confirm(this, QStringLiteral("Supprimer"),
                           QStringLiteral("Supprimer la question %1 ?").arg(current_ + 1)))) {
        return;
    }
    const CommandResult result = document_.questionCommand(command, current_);
    if (!result.done) {
        // A command can do nothing without giving a reason; then there is no message and no beep,
        // and the document isn't marked as modified.
        if (!result.refusal.empty()) {
            refuse(fromUtf8(result.refusal));
        }
        return;
    }
    setModified(true);
    // result.next is the question to show after the change. The list is rebuilt first, so that the
    // row showQuestion() selects exists, for instance after adding a question at the end.
    current_ = result.next;
    refreshList();
    showQuestion(result.next);
    refreshMarks();
}

void EditorWindow::proposalCommand(EditCommand command) {
    if (current_ < 0 || !structureMayChange()) {
        return;
    }
    const CommandResult result = document_.proposalCommand(command, current_, currentSlot_);
    if (!result.done) {
        if (!result.refusal.empty()) {
            refuse(fromUtf8(result.refusal));
        }
        return;
    }
    // Here result.next is a proposal's place and not a question's. It is set before
    // showQuestion(), whose button refresh draws the arrow beside that place.
    currentSlot_ = result.next;
    setModified(true);
    showQuestion(current_);
    refreshList();
    refreshMarks();
    // Back from the button to the proposal, so that the user can go on typing or move the same
    // proposal again. The focus event passes through eventFilter() and confirms currentSlot_.
    eProp_[static_cast<std::size_t>(currentSlot_)]->setFocus();
}

// True means go on: nothing is unsaved, or the user agrees to lose it. New, open, import and close
// ask this before doing anything else.
bool EditorWindow::confirmDiscard() {
    if (!document_.isModified()) {
        return true;
    }
    return prompts_.confirm(this, QStringLiteral("TALOEDIT"),
                            QStringLiteral("Le questionnaire a changé depuis son dernier "
                                           "enregistrement. Abandonner ces changements ?"));
}

// Also called by the constructor to fill the window for the first time. The modified flag is
// cleared after the reset, and the title is refreshed with it.
void EditorWindow::newQuestionnaire() {
    if (!confirmDiscard()) {
        return;
    }
    document_.reset();
    current_ = 0;
    currentSlot_ = 0;
    showScale();
    setModified(false);
    refreshList();
    showQuestion(0);
}

void EditorWindow::showScale() {
    lBareme_->setText(fromUtf8(document_.scaleNote()));
    // With the decimal sign the teacher types; the file keeps its point.
    const GradingScale& scale = document_.scale();
    // In the order of the fields made by buildScale(). setText() does not raise textEdited, so
    // showing a scale neither marks the document as modified nor changes decimalSign_.
    const Real48 values[] = {scale.coefGood, scale.coefForgotten, scale.coefBad, scale.coefHelp};
    for (std::size_t i = 0; i < 4; ++i) {
        eCoef_[i]->setText(
            fromUtf8(coefficientText(values[i])).replace(QLatin1Char('.'), decimalSign_));
    }
    refreshMarks();
}

// Doesn't ask about unsaved changes; openCommand() does that before calling. When the file can't
// be opened the error is shown and the widgets are left as they are.
bool EditorWindow::openFile(const std::string& path) {
    const OpenedQuestionnaire opened = document_.open(path);
    if (!opened.questionnaire) {
        prompts_.error(this, fromUtf8(opened.error));
        return false;
    }
    // A file may hold no question at all; -1 then puts the editor in its empty, disabled state.
    current_ = document_.questionCount() == 0 ? -1 : 0;
    currentSlot_ = 0;
    showScale();
    refreshTitle();
    refreshList();
    showQuestion(current_);
    // Said after the window is filled, so that the message appears over the questions that were
    // kept.
    if (opened.longerThanTwenty) {
        prompts_.inform(this, QStringLiteral("TALOEDIT"),
                        QStringLiteral("Ce fichier a plus de 20 questions : TALOVUE n'en lit que "
                                       "20, et l'éditeur aussi. L'enregistrer n'en garde que 20."));
    }
    return true;
}

void EditorWindow::openCommand() {
    if (!confirmDiscard()) {
        return;
    }
    // Starts in the folder of the present file when there is one, otherwise in the general folder.
    const QString folder = document_.path().empty()
                               ? taloraFolder()
                               : QFileInfo(QString::fromStdString(document_.path())).absolutePath();
    const auto chosen =
        prompts_.openFile(this, QStringLiteral("Ouvrir un questionnaire"), folder,
                          QStringLiteral("Questionnaires (*.QCM *.qcm);;Tous les fichiers (*)"));
    if (chosen) {
        openFile(*chosen);
    }
}

// The common end of both save commands; true means that the file was written, which
// structureMayChange() relies on. A refusal by the document comes first, as no answer of the user
// could lift it.
bool EditorWindow::saveTo(const std::string& path) {
    if (const auto why = document_.saveRefusal()) {
        prompts_.error(this, fromUtf8(*why));
        return false;
    }
    // With no question to ask, saving goes on directly; with one, only "Oui" lets it go on.
    if (const auto question = document_.saveQuestion(path);
        question &&
        !prompts_.confirm(this, QStringLiteral("Fichiers de réponses"), fromUtf8(*question))) {
        return false;
    }
    const int keep = current_;
    const DocumentSave saved = document_.saveAs(path);
    if (!saved.saved) {
        prompts_.error(this, fromUtf8(saved.error));
        refreshTitle();
        return false;
    }
    // The path may be new, and the note on the scale, the sheets found and the title depend on it;
    // showScale() ends by computing the marks again. The question on view before saving is then
    // shown once more.
    showScale();
    refreshTitle();
    refreshList();
    showQuestion(keep);
    statusBar()->showMessage(QStringLiteral("Enregistré : ") + QString::fromStdString(path), 8000);
    return true;
}

bool EditorWindow::saveCommand() {
    // A questionnaire without a path has nowhere to be saved yet, so the first save asks for a
    // name.
    if (document_.path().empty()) {
        return saveAsCommand();
    }
    return saveTo(document_.path());
}

bool EditorWindow::saveAsCommand() {
    const QString proposed =
        QString::fromStdString(document_.proposedSaveName(taloraFolder().toStdString()));
    const auto chosen = prompts_.saveFile(this, QStringLiteral("Enregistrer le questionnaire"),
                                          proposed, QStringLiteral("Questionnaires (*.QCM *.qcm)"));
    if (!chosen) {
        return false;
    }
    return saveTo(withExtension(*chosen, "QCM"));
}

// Runs the import on another thread and returns once that thread is done, also after a
// cancellation. The worker holds references to the caller's bytes and to the local progress
// object; both stay alive because this function does not leave before the worker has ended.
BankImport EditorWindow::importAway(const std::string& bytes, BankFormat format) {
    // Off the window's thread, so that the window keeps drawing and its
    // progress bar can stop a long import.
    const QString title = QStringLiteral("Importation de la banque de questions");
    ImportProgress progress;
    // Brings the dialog up before the worker starts, and a cancellation already reported here
    // reaches the worker from its beginning.
    progress.cancelled = prompts_.progress(this, title, 0);
    auto running = std::async(std::launch::async, [&bytes, format, &progress] {
        return importQuestionBank(bytes, format, false, &progress);
    });
    // Waits for the worker at most 30 ms at a time; between waits, progress() moves the bar and
    // lets the window handle its events.
    while (running.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready) {
        // At least 1, since a total of 0 would divide by zero. With 30 done of 120 the result is
        // 250; the cap at 1000 holds the bar in range if the count runs ahead of the total.
        const auto total = std::max<std::size_t>(progress.total.load(), 1);
        const auto permille =
            static_cast<int>(std::min<std::size_t>(1000, progress.done.load() * 1000 / total));
        if (prompts_.progress(this, title, permille)) {
            // Cancelling only raises the flag, which is not lowered again. The loop keeps running
            // until the worker has ended.
            progress.cancelled = true;
        }
    }
    // Closed before get(), which rethrows an exception from the worker; the dialog is gone in that
    // case too.
    prompts_.progressDone();
    return running.get();
}

void EditorWindow::importCommand() {
    if (!confirmDiscard()) {
        return;
    }
    const auto chosen = prompts_.openFile(
        this, QStringLiteral("Importer une banque de questions Moodle"), taloraFolder(),
        QStringLiteral("Banques de questions (*.gift *.txt *.xml);;Tous les fichiers (*)"));
    if (!chosen) {
        return;
    }
    const BankFile file = readBankFile(*chosen);
    if (!file.bytes) {
        // One error in, one line out, so front() exists; the detour gives the message its capital
        // letter.
        prompts_.error(this, reportLines({file.error}).front());
        return;
    }
    const BankFormat format = detectBankFormat(*chosen, *file.bytes);
    const BankImport result = importAway(*file.bytes, format);
    // Tested before takeImport(), so a cancelled import leaves the document as it was.
    if (result.cancelled) {
        prompts_.inform(this, QStringLiteral("Importation"),
                        QStringLiteral("Importation annulée : le questionnaire n'a pas changé."));
        return;
    }
    // The report is wanted whether or not the document takes the questions: it explains a failure
    // and details a success, with the document's summary placed ahead of it in both cases.
    QStringList report = reportLines(importReportLines(result));
    const EditorDocument::ImportTaken taken = document_.takeImport(result);
    report.prepend(fromUtf8(taken.summary));
    if (!taken.taken) {
        prompts_.error(this, report.join(QLatin1Char('\n')));
        return;
    }
    // The imported questionnaire is shown from its first question and proposal, as after opening a
    // file.
    current_ = 0;
    currentSlot_ = 0;
    showScale();
    refreshTitle();
    refreshList();
    showQuestion(0);
    prompts_.inform(this, QStringLiteral("Importation"), report.join(QLatin1Char('\n')));
}

// Writes a copy in another format. The window keeps its question, its title and its fields, so
// unsaved changes aren't asked about here.
void EditorWindow::exportCommand(BankFormat format) {
    if (document_.questionnaire().questions.empty()) {
        prompts_.error(this, QStringLiteral("Le questionnaire n'a pas de question à exporter."));
        return;
    }
    const char* extension = bankExtension(format);
    const QString proposed =
        QString::fromStdString(document_.proposedExportName(format, taloraFolder().toStdString()));
    const auto chosen = prompts_.saveFile(
        this, QStringLiteral("Exporter pour Moodle"), proposed,
        QStringLiteral("Banque de questions (*.%1)").arg(QLatin1String(extension)));
    if (!chosen) {
        return;
    }
    const DocumentExport result = document_.exportTo(*chosen, format);
    if (!result.saved) {
        prompts_.error(this, fromUtf8(result.error));
        return;
    }
    QStringList report;
    // The path is filled in last: a "%1" inside a file name would otherwise be taken for a place
    // to fill.
    report << QStringLiteral("%1 question(s) exportée(s) dans %2.")
                  .arg(result.exported)
                  .arg(QString::fromStdString(*chosen));
    report << reportLines(result.report);
    prompts_.inform(this, QStringLiteral("Exportation"), report.join(QLatin1Char('\n')));
}

// Ignoring the event keeps the window open with its changes when the user answers "Non".
void EditorWindow::closeEvent(QCloseEvent* event) {
    if (confirmDiscard()) {
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace talora::editor
