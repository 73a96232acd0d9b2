#include "main_window.h"

#include "ansi_text.h"

#include "about_box.h"
#include "ansi.h"
#include "answer_chooser.h"
#include "answer_sheet_file.h"
#include "class_view.h"
#include "form_look.h"
#include "glyphs.h"
#include "initial_folder.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "paths.h"
#include "plain_text.h"
#include "printing_commands.h"
#include "program_accessibility.h"
#include "questionnaire_file.h"
#include "results_dialog.h"
#include "start_file.h"
#include "talora_folder.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <new>
#include <utility>

namespace talora {
namespace {

constexpr int GridBodyRows = GridRows - 1; // row 0 is the header

QFrame* panel(QWidget* parent, const char* name) {
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    return p;
}

// A speed button: its glyph, its hint, and its keys, which the hint shows
// the French way ("Ctrl+Maj+C"). Tab reaches it; a click leaves the focus
// where it was.
QToolButton* speedButton(QWidget* parent, const char* name, QRect geometry, glyphs::Glyph glyph,
                         const QString& hint, const char* keys = nullptr) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setIcon(glyphs::icon(glyph));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(hint);
    // It shows no text: a screen reader names it by its hint.
    b->setAccessibleName(hint);
    b->setFocusPolicy(Qt::TabFocus);
    if (keys != nullptr) {
        const QKeySequence sequence(QString::fromLatin1(keys));
        b->setShortcut(sequence);
        const QString french = sequence.toString(QKeySequence::PortableText)
                                   .replace(QStringLiteral("Shift"), QStringLiteral("Maj"));
        b->setToolTip(hint + QStringLiteral(" (") + french + QLatin1Char(')'));
        b->setAccessibleDescription(french);
    }
    return b;
}

QLabel* hintedLabel(QWidget* parent, const char* name, QPoint at, const QString& hint) {
    // What it shows comes from the files.
    QLabel* l = plainLabel(parent, name, QLatin1String(name));
    l->move(at);
    l->setToolTip(hint);
    l->setProperty("hint", hint);
    l->setAccessibleName(hint);
    l->setWordWrap(false);
    l->adjustSize();
    return l;
}

QPushButton* pushButton(QWidget* parent, const char* name, QRect geometry, const QString& caption,
                        const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setToolTip(hint);
    b->setAccessibleDescription(hint);
    return b;
}

// A label sized to its text, at most up to the given right edge; a longer
// text is cut (a file name in the middle, a name or a date at its end) and
// its tool tip gives the whole of it.
void showInLabel(QLabel& label, const QString& text, int rightEdge, Qt::TextElideMode mode) {
    const int room = std::max(rightEdge - label.x(), 8);
    showPlainText(label, text, room, mode, label.property("hint").toString());
    label.adjustSize();
}

// Host names are UTF-8.
QString fromHost(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QString gridCellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item =
        row == 0 ? grid.horizontalHeaderItem(column) : grid.item(row - 1, column);
    return item ? item->text() : QString();
}

TE_FMAIN::TE_FMAIN(ReviewState& state, const ReviewContext& context, QWidget* parent, Making making)
    : QWidget(parent), ready_(making == Making::Whole), state_(state), context_(context),
      OD_(std::make_unique<QtOpenFileDialog>()) {
    setObjectName(QStringLiteral("E_FMAIN"));
    markMainWindow(*this);
    QWidget::setWindowTitle(QStringLiteral("Talovue pour Windows"));
    setWindowIcon(glyphs::icon(glyphs::Glyph::View));
    setGeometry(11, 119, 640, 480);
    setFont(look::systemFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(Panel1);
    layout->addStretch(0);
    if (making == Making::Whole) {
        makeViewPanel();
    }

    OD_->settings.title = QStringLiteral("Sélection d'un QCM");
    OD_->settings.filter = QStringLiteral("Questionnaire|*.QCM");
    OD_->settings.defaultExtension = QStringLiteral("QCM");
    OD_->settings.fileName = QStringLiteral("*.QCM");
    OD_->settings.initialFolder = QString::fromStdString(dialogStartFolder());
    OD_->settings.places = sampleClassPlaces();

    // The wheel component, loaded with its form; no handler of its own here.
    Intellimouse1 = new TIntellimouse(this);
    Intellimouse1->Loaded();

    FormCreate();
}

TE_FMAIN::~TE_FMAIN() {
    // The form's window goes before the components it owns.
    DestroyHandle();
}

void TE_FMAIN::buildToolBar() {
    Panel1 = panel(this, "Panel1");
    Panel1->setFixedHeight(30);
    using glyphs::Glyph;
    SB_VISU = speedButton(Panel1, "SB_VISU", {4, 2, 25, 25}, Glyph::View,
                          QStringLiteral("Visualise les réponses d'un élève"), "Ctrl+O");
    SB_COR = speedButton(Panel1, "SB_COR", {4, 2, 25, 25}, Glyph::CorrectOne,
                         QStringLiteral("Corrige un questionnaire"), "Ctrl+Shift+U");
    SB_COR_TOUT = speedButton(Panel1, "SB_COR_TOUT", {28, 2, 25, 25}, Glyph::CorrectAll,
                              QStringLiteral("Corrige tous les questionnaires"), "Ctrl+Shift+T");
    SB_PRINTER = speedButton(Panel1, "SB_PRINTER", {90, 2, 25, 25}, Glyph::Printer,
                             QStringLiteral("Impression sur l'imprimante"), "Ctrl+Shift+I");
    SB_SCREEN = speedButton(Panel1, "SB_SCREEN", {114, 2, 25, 25}, Glyph::Screen,
                            QStringLiteral("Visualisation sur l'écran"), "Ctrl+Shift+E");
    SB_QUIT = speedButton(Panel1, "SB_QUIT", {150, 2, 25, 25}, Glyph::Quit,
                          QStringLiteral("Quitte TALOVUE"), "Ctrl+Q");
    // Between the correction runs and the mode buttons, in printer mode.
    SB_IMPRIMANTE = speedButton(Panel1, "SB_IMPRIMANTE", {58, 2, 25, 25}, Glyph::PrinterSetup,
                                QStringLiteral("Choix de l'imprimante"), "Ctrl+Shift+P");
    connect(SB_IMPRIMANTE, &QToolButton::clicked, this, &TE_FMAIN::SB_IMPRIMANTEClick);
    SB_IMPRIMANTE->hide();
    // After the quit button, in printer mode: the paper tests.
    SB_FEUILLES = speedButton(Panel1, "SB_FEUILLES", {186, 2, 25, 25}, Glyph::PrintSheet,
                              QStringLiteral("Feuilles réponses…"), "Ctrl+Shift+F");
    SB_COPIES = speedButton(Panel1, "SB_COPIES", {210, 2, 25, 25}, Glyph::Class,
                            QStringLiteral("Lire des copies scannées…"), "Ctrl+Shift+L");
    connect(SB_FEUILLES, &QToolButton::clicked, this, &TE_FMAIN::SB_FEUILLESClick);
    connect(SB_COPIES, &QToolButton::clicked, this, &TE_FMAIN::SB_COPIESClick);
    SB_FEUILLES->hide();
    SB_COPIES->hide();
    SB_COR->hide();
    SB_COR_TOUT->hide();
    SB_PRINTER->setCheckable(true);
    SB_SCREEN->setCheckable(true);

    // Tab goes along the tool bar as it reads, left to right.
    QWidget* const order[] = {SB_VISU,    SB_COR,    SB_COR_TOUT, SB_IMPRIMANTE,
                              SB_PRINTER, SB_SCREEN, SB_QUIT};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    connect(SB_VISU, &QToolButton::clicked, this, &TE_FMAIN::SB_VISUClick);
    connect(SB_COR, &QToolButton::clicked, this, &TE_FMAIN::SB_CORClick);
    connect(SB_COR_TOUT, &QToolButton::clicked, this, &TE_FMAIN::SB_COR_TOUTClick);
    connect(SB_PRINTER, &QToolButton::clicked, this, &TE_FMAIN::SB_PRINTERClick);
    connect(SB_SCREEN, &QToolButton::clicked, this, &TE_FMAIN::SB_SCREENClick);
    connect(SB_QUIT, &QToolButton::clicked, this, &TE_FMAIN::SB_QUITClick);
}

void TE_FMAIN::makeViewPanel() {
    buildViewPanel();
    showPrinterChoice();
    // Between the tool bar and the stretch below it; hidden until a sheet is
    // on view.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, Panel, 1);
    Panel->hide();
}

void TE_FMAIN::finishAfterFirstFrame(std::function<void()> rest) {
    // Never empty while the window waits: empty means finished.
    afterFirstFrame_ = rest ? std::move(rest) : [] {};
}

bool TE_FMAIN::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && afterFirstFrame_) {
        // Queued: the frame being painted reaches the screen first. A second
        // paint before it runs queues a call that finds nothing left to do.
        QMetaObject::invokeMethod(this, &TE_FMAIN::finishStart, Qt::QueuedConnection);
    }
    return handled;
}

void TE_FMAIN::finishStart() {
    const auto rest = std::exchange(afterFirstFrame_, {});
    if (!rest) {
        return; // finished already
    }
    if (!isVisible()) {
        return; // closed before its first frame was done with
    }
    makeViewPanel();
    rest();
    ready_ = true;
    FormShow();
}

void TE_FMAIN::buildViewPanel() {
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = panel(Panel, "Panel2");
    Panel2->setFixedHeight(38);
    Nom_Qcm = hintedLabel(Panel2, "Nom_Qcm", {2, 2}, QStringLiteral("Nom du fichier QCM"));
    Nom_Rpp = hintedLabel(Panel2, "Nom_Rpp", {166, 2},
                          QStringLiteral("Nom du fichier contenant les réponses"));
    Nom = hintedLabel(Panel2, "Nom", {396, 2}, QStringLiteral("Nom de l'élève"));
    Debut = hintedLabel(Panel2, "Debut", {10, 20}, QStringLiteral("Début du questionnaire"));
    Fin = hintedLabel(Panel2, "Fin", {308, 20}, QStringLiteral("Fin du questionnaire"));
    Debut->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Fin->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Panel3 = panel(Panel, "Panel3");
    Panel3->setFixedHeight(25);
    Button1 = pushButton(Panel3, "Button1", {4, 2, 89, 21}, QStringLiteral("&Résultats"),
                         QStringLiteral("Visualisation des résultats"));
    Button2 = pushButton(Panel3, "Button2", {104, 2, 89, 21}, QStringLiteral("&Fermer"),
                         QStringLiteral("Fermeture de la visualisation"));
    SBPrint = speedButton(Panel3, "SBPrint", {237, 2, 20, 20}, glyphs::Glyph::PrintSheet,
                          QStringLiteral("Impression des réponses"), "Ctrl+P");
    SBNext = speedButton(Panel3, "SBNext", {269, 2, 20, 20}, glyphs::Glyph::Next,
                         QStringLiteral("Fichier suivant"), "Ctrl+Shift+S");
    connect(Button1, &QPushButton::clicked, this, &TE_FMAIN::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TE_FMAIN::Button2Click);
    connect(SBPrint, &QToolButton::clicked, this, &TE_FMAIN::SBPrintClick);
    connect(SBNext, &QToolButton::clicked, this, &TE_FMAIN::SBNextClick);
    // Beside "next", clear of the controls before it.
    SBClasse = speedButton(Panel3, "SBClasse", {301, 2, 20, 20}, glyphs::Glyph::Class,
                           QStringLiteral("Résultats de la classe"), "Ctrl+Shift+C");
    connect(SBClasse, &QToolButton::clicked, this, &TE_FMAIN::SBClasseClick);
    // The preview and the printer set-up, after the class.
    SBApercu = speedButton(Panel3, "SBApercu", {333, 2, 20, 20}, glyphs::Glyph::Preview,
                           QStringLiteral("Aperçu de la correction"), "Ctrl+Shift+A");
    connect(SBApercu, &QToolButton::clicked, this, &TE_FMAIN::SBApercuClick);
    SBImprimante =
        speedButton(Panel3, "SBImprimante", {365, 2, 20, 20}, glyphs::Glyph::PrinterSetup,
                    QStringLiteral("Choix de l'imprimante"), "Ctrl+Shift+P");
    connect(SBImprimante, &QToolButton::clicked, this, &TE_FMAIN::SB_IMPRIMANTEClick);

    // The rows have no header of their own: it is hidden before the rows
    // and the grid's font are there, so that it never measures a row.
    tableau = new QTableWidget(Panel);
    tableau->verticalHeader()->hide();
    tableau->setObjectName(QStringLiteral("tableau"));
    tableau->setAccessibleName(QStringLiteral("Questions, réponses de l'élève et solutions"));
    // A cell that its column cuts shows the whole text as its tool tip.
    tableau->setItemDelegate(new CutCellToolTips(tableau));
    tableau->setFont(look::timesBold(13));
    look::setColours(*tableau, look::Black);
    tableau->setFrameShape(QFrame::NoFrame);
    tableau->setShowGrid(true);
    tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop: the arrows move inside the grid, Tab leaves it.
    tableau->setTabKeyNavigation(false);
    tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableau->setSelectionMode(QAbstractItemView::SingleSelection);
    tableau->setWordWrap(false);
    tableau->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableau->verticalHeader()->setDefaultSectionSize(24);
    tableau->verticalHeader()->setMinimumSectionSize(24);
    tableau->setColumnCount(GridColumns);
    tableau->setRowCount(GridBodyRows);
    QHeaderView* header = tableau->horizontalHeader();
    header->setFont(look::timesBold(13));
    header->setFixedHeight(24);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    tableau->setColumnWidth(0, 264);
    tableau->setColumnWidth(1, 249);
    tableau->setColumnWidth(2, 93);
    tableau->verticalScrollBar()->setTracking(true);
    tableau->horizontalScrollBar()->setTracking(true);
    for (int c = 0; c < GridColumns; ++c) {
        tableau->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
        for (int r = 0; r < GridBodyRows; ++r) {
            auto* item = new QTableWidgetItem(QString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            tableau->setItem(r, c, item);
        }
    }

    layout->addWidget(Panel2);
    layout->addWidget(Panel3);
    layout->addWidget(tableau, 1);
}

void TE_FMAIN::setForms(TListe_REP* chooser, TE_Result* results, TAboutBox* about) {
    Liste_REP_ = chooser;
    E_Result_ = results;
    AboutBox_ = about;
}

void TE_FMAIN::setOpenDialog(std::unique_ptr<OpenFileDialog> dialog) {
    dialog->settings = OD_->settings;
    OD_ = std::move(dialog);
}

std::string TE_FMAIN::formTitle() const {
    return QWidget::windowTitle().toStdString();
}

ScreenPoint TE_FMAIN::formClientOrigin() const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
}

void TE_FMAIN::FormCreate() {
    // Screen mode.
    SB_SCREEN->setChecked(true);
}

void TE_FMAIN::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window made ToolBarFirst shows its box once it is finished.
    if (!event->spontaneous() && ready_) {
        // After the window is on the screen, so that the box comes over it.
        QMetaObject::invokeMethod(this, &TE_FMAIN::FormShow, Qt::QueuedConnection);
    }
    if (!event->spontaneous() && afterFirstFrame_) {
        // Should the screen never paint it (a desktop that keeps it out of
        // sight), the window is finished all the same.
        QTimer::singleShot(FinishWithoutFrameMs, this, &TE_FMAIN::finishStart);
    }
}

void TE_FMAIN::FormShow() {
    if (AboutBox_) {
        command([this] { AboutBox_->runModal(); });
    }
    if (!startFile_.empty()) {
        openStartFile(std::exchange(startFile_, {}));
    }
}

void TE_FMAIN::command(const std::function<void()>& body) {
    // One command at a time: should the toolkit hand the window an event
    // while a command runs (a printer that lets messages through between
    // pages), a second command would overwrite the one sheet in memory
    // mid-report. It is ignored instead.
    if (commandRunning_ || !ready_) {
        return;
    }
    commandRunning_ = true;
    const struct Done {
        TE_FMAIN& window;
        ~Done() {
            window.commandRunning_ = false;
            if (!window.handedFiles_.empty()) {
                QMetaObject::invokeMethod(&window, &TE_FMAIN::openNextHandedFile,
                                          Qt::QueuedConnection);
            }
        }
    } done{*this};
    try {
        body();
    } catch (const std::bad_alloc&) {
        setHourglass(false);
        ShowApplicationError(context_, "Mémoire insuffisante");
    } catch (const std::exception& error) {
        setHourglass(false);
        ShowApplicationError(context_, error.what());
    }
}

void TE_FMAIN::setHourglass(bool on) {
    if (on) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

void TE_FMAIN::prepareOpenDialog() {
    OD_->settings.fileName = QStringLiteral("*.QCM");
    OD_->settings.filter = QStringLiteral("Questionnaire|*.QCM");
    OD_->settings.initialFolder = QString::fromStdString(dialogStartFolder());
    OD_->settings.places = sampleClassPlaces();
}

CorrectionSeams TE_FMAIN::correctionSeams() {
    CorrectionSeams seams;
    seams.chooseQuestionnaire = [this](bool prepare) -> std::optional<std::string> {
        if (prepare) {
            prepareOpenDialog();
        }
        return OD_->execute(this);
    };
    seams.chooseAnswerFile = [this]() -> std::optional<std::string> {
        if (!Liste_REP_ || Liste_REP_->runModal() != QDialog::Accepted) {
            return std::nullopt;
        }
        return Liste_REP_->selectedEntry().toStdString();
    };
    seams.hourglass = [](bool on) { setHourglass(on); };
    // While the class's reports are drawn on other threads the window goes on
    // handling its events (another command meanwhile is ignored).
    seams.keepAlive = [] { QCoreApplication::processEvents(); };
    return seams;
}

void TE_FMAIN::SB_VISUClick() {
    command([this] {
        prepareOpenDialog();
        if (const auto chosen = OD_->execute(this)) {
            viewQuestionnaire(*chosen);
        }
        currentIndex = static_cast<std::int16_t>(Liste_REP_ ? Liste_REP_->selectedIndex() : -1);
    });
}

void TE_FMAIN::viewQuestionnaire(const std::string& path) {
    // A name too long to hold is refused as a file that cannot be opened:
    // the loader reports it.
    if (!loadChosenQuestionnaire(state_, context_, path)) {
        ShowErrorBox(context_, text::LoadFailed);
    } else if (Liste_REP_ && Liste_REP_->runModal() == QDialog::Accepted) {
        state_.answerFileName = Liste_REP_->selectedEntry().toStdString();
        ShowAnswerSheet();
        setHourglass(false);
    }
}

void TE_FMAIN::viewAnswerFile(const std::string& path) {
    const auto lookup = questionnaireOfAnswerFile(context_.files, path);
    if (!lookup.path) {
        ShowErrorBox(context_, lookup.message);
        return;
    }
    if (!loadChosenQuestionnaire(state_, context_, *lookup.path)) {
        ShowErrorBox(context_, text::LoadFailed);
        return;
    }
    const std::string name(fileNamePart(path));
    // The chooser's list as the open dialog would have built it, so that
    // "next" goes on from this sheet.
    currentIndex = -1;
    if (Liste_REP_) {
        Liste_REP_->FormActivate();
        for (int i = 0; i < Liste_REP_->count(); ++i) {
            if (Liste_REP_->entry(i).toStdString() == name) {
                currentIndex = static_cast<std::int16_t>(i);
            }
        }
    }
    state_.answerFileName = name;
    ShowAnswerSheet();
    setHourglass(false);
}

void TE_FMAIN::openStartFile(const std::string& path) {
    command([this, &path] {
        const auto found = findStartFile(path);
        if (!found) {
            ShowErrorBox(context_, std::string(text::StartFileMissing) + " : " +
                                       std::string(fileNamePart(path)));
        } else if (startFileKind(*found) == StartFileKind::AnswerFile) {
            viewAnswerFile(*found);
        } else {
            viewQuestionnaire(*found);
            currentIndex = static_cast<std::int16_t>(Liste_REP_ ? Liste_REP_->selectedIndex() : -1);
        }
    });
}

void TE_FMAIN::openHandedFile(const std::string& path) {
    handedFiles_.push_back(path);
    if (isMinimized()) {
        showMaximized();
    }
    raise();
    activateWindow();
    // Never inside the caller: the file may open dialogs of its own.
    QMetaObject::invokeMethod(this, &TE_FMAIN::openNextHandedFile, Qt::QueuedConnection);
}

void TE_FMAIN::openNextHandedFile() {
    if (handedFiles_.empty() || commandRunning_ || !ready_) {
        return; // taken again when the command under way is over
    }
    const std::string path = std::move(handedFiles_.front());
    handedFiles_.pop_front();
    openStartFile(path); // its command's end takes the next one
}

void TE_FMAIN::SBNextClick() {
    command([this] {
        const int entries = Liste_REP_ ? Liste_REP_->count() : 0;
        if (currentIndex + 1 >= entries) {
            ShowNoticeBox(context_, text::NoMoreFiles);
            return;
        }
        struct ArrowAfterwards {
            ~ArrowAfterwards() { setHourglass(false); }
        } arrow;
        ++currentIndex;
        state_.answerFileName = Liste_REP_->entry(currentIndex).toStdString();
        ShowAnswerSheet();
    });
}

TE_Classe& TE_FMAIN::classDialog() {
    if (!E_Classe_) {
        E_Classe_ = std::make_unique<TE_Classe>(context_);
    }
    return *E_Classe_;
}

void TE_FMAIN::SBClasseClick() {
    // The class of the questionnaire on view, collected into the dialog's
    // own state: the sheet on view and its tally stay as they are. A
    // questionnaire that no longer loads is said by the collection.
    command([this] { classDialog().showClass(std::string(state_.questionnaire.path.view())); });
}

void TE_FMAIN::ShowAnswerSheet() {
    if (!ReadAnswerSheet(state_, context_)) {
        return;
    }
    setHourglass(true);
    const SheetView view = BuildSheetView(state_);
    Panel1->hide();
    const int right = width() - 6;
    showInLabel(*Nom_Rpp, fromHost(view.nomRpp.view()), Nom->x() - 6, Qt::ElideMiddle);
    showInLabel(*Nom_Qcm, fromHost(view.nomQcm.view()), Nom_Rpp->x() - 6, Qt::ElideMiddle);
    showInLabel(*Nom, fromAnsi(view.nom.view()), std::max(right, Nom->x() + 200), Qt::ElideRight);
    showInLabel(*Debut, fromAnsi(view.debut.view()), Fin->x() - 6, Qt::ElideRight);
    showInLabel(*Fin, fromAnsi(view.fin.view()), std::max(right, Fin->x() + 200), Qt::ElideRight);
    Panel->show();
    for (int c = 0; c < GridColumns; ++c) {
        tableau->horizontalHeaderItem(c)->setText(fromAnsi(view.grid[0][c].view()));
        for (int r = 1; r < GridRows; ++r) {
            tableau->item(r - 1, c)->setText(fromAnsi(view.grid[r][c].view()));
        }
    }
    for (int r = 1; r < GridRows; ++r) {
        const auto words = spokenCells(view.grid[r][1].view(), view.grid[r][2].view());
        tableau->item(r - 1, 1)->setData(Qt::AccessibleTextRole,
                                         QString::fromStdString(words.proposal));
        tableau->item(r - 1, 2)->setData(Qt::AccessibleTextRole,
                                         QString::fromStdString(words.solution));
    }
    // Each sheet from its first row: the previous pupil's place means nothing.
    tableau->scrollToTop();
    tableau->horizontalScrollBar()->setValue(0);
}

void TE_FMAIN::Button1Click() {
    command([this] {
        if (E_Result_) {
            E_Result_->runModal();
        }
    });
}

void TE_FMAIN::Button2Click() {
    Panel->hide();
    Panel1->show();
    // The focus was in the panel just hidden: it goes to the tool bar's
    // first command.
    (SB_VISU->isHidden() ? SB_COR : SB_VISU)->setFocus(Qt::OtherFocusReason);
}

void TE_FMAIN::SBPrintClick() {
    command([this] {
        if (printing.printSheet) {
            printing.printSheet(*this);
        }
    });
}

void TE_FMAIN::SB_PRINTERClick() {
    // The two mode buttons: pressing one releases the other; pressing the one
    // that is down releases it, so that neither may be down.
    if (SB_PRINTER->isChecked()) {
        SB_SCREEN->setChecked(false);
        SB_COR->show();
        SB_COR_TOUT->show();
        SB_IMPRIMANTE->show();
        SB_FEUILLES->show();
        SB_COPIES->show();
        SB_VISU->hide();
    } else {
        SB_COR->hide();
        SB_COR_TOUT->hide();
        SB_IMPRIMANTE->hide();
        SB_FEUILLES->hide();
        SB_COPIES->hide();
        SB_VISU->show();
    }
}

void TE_FMAIN::SB_SCREENClick() {
    if (SB_SCREEN->isChecked()) {
        SB_PRINTER->setChecked(false);
        SB_COR->hide();
        SB_COR_TOUT->hide();
        SB_IMPRIMANTE->hide();
        SB_FEUILLES->hide();
        SB_COPIES->hide();
        SB_VISU->show();
    }
}

void TE_FMAIN::SB_CORClick() {
    command([this] {
        if (printing.correctOne) {
            printing.correctOne(*this);
        }
    });
}

void TE_FMAIN::SB_COR_TOUTClick() {
    command([this] {
        if (printing.correctAll) {
            printing.correctAll(*this);
        }
    });
}

void TE_FMAIN::SB_IMPRIMANTEClick() {
    command([this] {
        if (printing.setUpPrinter) {
            printing.setUpPrinter(*this);
        }
    });
}

void TE_FMAIN::SB_FEUILLESClick() {
    command([this] {
        if (paper.answerSheets) {
            paper.answerSheets(*this);
        }
    });
}

void TE_FMAIN::SB_COPIESClick() {
    command([this] {
        if (paper.readScans) {
            paper.readScans(*this);
        }
    });
}

void TE_FMAIN::SBApercuClick() {
    command([this] {
        if (printing.previewSheet) {
            printing.previewSheet(*this);
        }
    });
}

void TE_FMAIN::showPrinterChoice() {
    const QString choice = printing.session ? printing.session->description()
                                            : QStringLiteral("l'imprimante par défaut");
    // "à l'imprimante …", "au fichier PDF …".
    const QString to = choice.startsWith(QStringLiteral("le "))
                           ? QStringLiteral("au ") + choice.mid(3)
                           : QStringLiteral("à ") + choice;
    const QString hint =
        QStringLiteral("Choix de l'imprimante (Ctrl+Maj+P) ; les corrections vont ") + to;
    SB_IMPRIMANTE->setToolTip(hint);
    if (SBImprimante) { // the view panel's, once it is made
        SBImprimante->setToolTip(hint);
    }
}

void TE_FMAIN::SB_QUITClick() {
    close();
}

} // namespace talora
