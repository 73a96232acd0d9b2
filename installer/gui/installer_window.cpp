/*
 * Builds the installer's form and connects it to the installation engine. The constructor creates
 * the controls, then the small adapters through which the engine reaches the gauge and the screen
 * cursor, then the bundle of services, and last the engine itself. The start button turns the
 * choices in the two groups into a drive letter and an entry number, runs the engine inside the
 * click and keeps its outcome, which also bars a second run.
 */
#include "installer_window.h"

#include "program_accessibility.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRadioButton>

namespace talora {
namespace {

// The old system font: a bold sans serif in a 16-pixel line.
QFont systemFont() {
    QFont f;
    f.setFamilies({QStringLiteral("System"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    // Pixels, not points: the controls have fixed pixel sizes, and a point size would grow with
    // the screen's resolution setting.
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

} // namespace

// The gauge as the engine's progress bar.
class TI_FMAIN::JaugeBar final : public ProgressBar {
public:
    explicit JaugeBar(Gauge& gauge) : gauge_(gauge) {}
    void show(int percent) override { gauge_.setProgress(percent); }

private:
    // Refers to a child widget of the window. The adapter goes with the window's members, before
    // QWidget deletes the children, so the reference stays valid.
    Gauge& gauge_;
};

// The screen cursor: the hourglass over every window of the program.
class TI_FMAIN::Cursor final : public ScreenCursor {
public:
    // Takes down an hourglass that is still showing, since the override belongs to the whole
    // application and would outlast the window.
    ~Cursor() override { set(CursorShape::Default); }
    void set(CursorShape shape) override {
        const bool hourglass = shape == CursorShape::Hourglass;
        // Qt stacks override cursors, so each one set needs its own restore. With this test
        // Hourglass, Hourglass, Default sets one and restores one, and a Default with no hourglass
        // showing restores nothing.
        if (hourglass == active_) {
            return;
        }
        active_ = hourglass;
        if (hourglass) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    }

private:
    bool active_ = false;
};

// Members are initialised in the order the class declares them, not in the order written here.
// gauge_ needs Jauge, services_ needs parts_, cursor_, gauge_ and clock_, and installer_ needs
// services_, so the declarations must keep that order. After the move the parameter is spent: read
// parts_, not parts.
TI_FMAIN::TI_FMAIN(Parts parts, ShortString sourceFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      RG2(new RadioGroup(this)), RG1(new RadioGroup(this)), Jauge(new Gauge(this)),
      Button1(new QPushButton(this)), Button2(new QPushButton(this)), parts_(std::move(parts)),
      gauge_(std::make_unique<JaugeBar>(*Jauge)),
      cursor_(std::make_unique<Cursor>()), services_{parts_.boxes,
                                                     *cursor_,
                                                     *gauge_,
                                                     clock_,
                                                     parts_.drives,
                                                     parts_.lz,
                                                     parts_.DDECV,
                                                     parts_.files,
                                                     parts_.programFile,
                                                     [this] { close(); },
                                                     parts_.installedProgram,
                                                     false,
                                                     {},
                                                     true},
      installer_(services_, std::move(sourceFolder)) {
    setObjectName(QStringLiteral("I_FMAIN"));
    markMainWindow(*this);
    setWindowTitle(QStringLiteral("Installation"));
    // No layout moves the controls; they sit at fixed pixels inside this size. The buttons, for
    // instance, end at 178 + 41 = 219 of the 227 rows.
    setFixedSize(352, 227);
    move(6, 7);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::Button, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::black);
    silver.setColor(QPalette::ButtonText, Qt::black);
    setPalette(silver);
    setAutoFillBackground(true);
    setFont(systemFont());

    RG2->setObjectName(QStringLiteral("RG2"));
    RG2->setGeometry(6, 2, 339, 58);
    RG2->setCaption(QStringLiteral(" sur le disque "));
    RG2->setColumns(4);
    RG2->addItem(QStringLiteral("C"));
    // Chosen before FormCreate adds the other drives: addItem gives an entry strong focus only
    // while nothing is chosen, so the later letters take the focus by click only.
    RG2->setItemIndex(0);

    RG1->setObjectName(QStringLiteral("RG1"));
    RG1->setGeometry(6, 60, 339, 82);
    RG1->setCaption(QStringLiteral(" Installation "));
    RG1->addItem(QStringLiteral("de tous les modules"));
    RG1->addItem(QStringLiteral("du module d'exécution"));
    RG1->setItemIndex(0);

    Jauge->setObjectName(QStringLiteral("Jauge"));
    Jauge->setGeometry(8, 144, 337, 25);
    Jauge->setForeColor(Qt::red);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(33, 178, 111, 41);
    Button1->setText(QStringLiteral("&Débuter"));
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TI_FMAIN::Button1Click);

    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(208, 178, 111, 41);
    Button2->setText(QStringLiteral("&Annuler"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &TI_FMAIN::Button2Click);

    // The conversation is opened before the creation handler runs.
    openProgramManagerConversation(parts_.DDECV);
    // Must come before the tab order, which walks the entries RG2 has by then: with C, D and F the
    // chain runs C, D, F, Button1.
    FormCreate();

    // Tab order: RG1, RG2, Button1, Button2 (a group takes the focus on its
    // chosen entry; the arrow keys move between its entries).
    setTabOrder(RG1->button(0), RG1->button(1));
    setTabOrder(RG1->button(1), RG2->button(0));
    QWidget* last = RG2->button(0);
    for (int i = 1; i < RG2->count(); ++i) {
        setTabOrder(last, RG2->button(i));
        last = RG2->button(i);
    }
    setTabOrder(last, Button1);
    setTabOrder(Button1, Button2);
    RG1->button(0)->setFocus();
}

TI_FMAIN::~TI_FMAIN() = default;

void TI_FMAIN::FormCreate() {
    // "C" is always offered and never asked about; D to G when fixed disks.
    for (const char letter : offeredDrives(parts_.drives)) {
        // The constructor has already added "C", so adding it here would list it twice.
        if (letter != 'C') {
            RG2->addItem(QString(QLatin1Char(letter)));
        }
    }
}

void TI_FMAIN::Button1Click() {
    // running_ stops a call that arrives while the engine is still at work, outcome_ one that
    // comes after it has returned.
    if (running_ || outcome_) {
        return; // one installation per run
    }
    running_ = true;
    const int entry = RG2->itemIndex() < 0 ? 0 : RG2->itemIndex();
    // An entry's text is itself the drive letter: with C, D and F offered, entry 2 gives "F". An
    // entry out of range falls back to "C".
    const QString letter = RG2->items().value(entry, QStringLiteral("C"));
    const char drive = static_cast<char>(letter.at(0).toLatin1());
    // The engine receives the entry's number, 0 for all the modules and 1 for the run-time module,
    // so the order of RG1's addItem calls carries meaning.
    outcome_ = installer_.Button1Click(drive, RG1->itemIndex() < 0 ? 0 : RG1->itemIndex());
    running_ = false;
}

void TI_FMAIN::Button2Click() {
    close();
}

} // namespace talora
