/*
 * Collects the results of a whole class and shows them in three tabs: the pupils with their marks
 * and histograms, the questions with their figures and bars, and the test's own figures. The
 * constructor builds every table over the model of an empty class; Collect then replaces the
 * state, the results, the analysis and the roll, and only after that calls the fill functions,
 * which read those members. Exporting writes the same members to a workbook. The two chart widgets
 * paint themselves from the data they were given and know nothing of the dialog.
 */
#include "class_view.h"

#include "ansi_text.h"

#include "class_tables.h"
#include "class_workbook.h"
#include "column_table_model.h"
#include "form_look.h"
#include "glyphs.h"
#include "marking/marks.h"
#include "marking/messages.h"
#include "paths.h"
#include "plain_text.h"
#include "pupil_table_model.h"
#include "question_table.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talora {
namespace {

// A share as the headless statistics print it.
QString percentText(double share) {
    return QString::fromStdString(percentCell(share));
}
QString qText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The look and behaviour every table of the dialog shares.
void setUpTable(QTableView* t, const char* name) {
    t->setObjectName(QLatin1String(name));
    // The view does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    t->setItemDelegate(new CutCellToolTips(t)); // tool tips as plain text
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    // The fixed heights worked out further down count 20 pixels a row; the two must change
    // together.
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setFont(look::timesBold(13));
}

// The files left out, under the title "Fichiers écartés" that says what
// they are: their column is "Fichier".
ColumnTable leftOutFiles(const ClassResults& results) {
    ColumnTable table = leftOutTable(results);
    // front() needs at least one column, also for the empty results that buildPupilsTab passes in.
    table.columns.front().title = "Fichier";
    return table;
}

// A view of one of the core's tables, over a model that holds the table of
// an empty class until the dialog collects one: its headers have their
// titles, and their size, from the start.
QTableView* table(QWidget* parent, const char* name, ColumnTableModel* model) {
    auto* t = new QTableView(parent);
    // The view does not own its model either: the callers give the models the dialog as parent.
    t->setModel(model);
    setUpTable(t, name);
    return t;
}

QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(parent);
    // Set before the text, so that a "<b>" in a name is shown as typed and not taken for markup.
    l->setTextFormat(Qt::PlainText); // names and texts from the files
    l->setText(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

QFont bold() {
    return look::timesBold(13);
}
QFont plain() {
    return look::times(13);
}

const QColor TrackColour{235, 235, 235};

} // namespace

// ---------------------------------------------------------------- histogram

MarkHistogram::MarkHistogram(QWidget* parent) : QWidget(parent) {
    setFont(plain());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MarkHistogram::setBins(const QString& title, const MarkBins& bins) {
    title_ = title;
    bins_ = bins;
    QStringList counts;
    for (std::size_t i = 0; i < bins_.counts.size(); ++i) {
        // The edges follow from the bin's index: with a width of 2, bin 3 reads "6 à 8".
        const int from = static_cast<int>(i) * bins_.width;
        counts << QStringLiteral("%1 à %2 : %3")
                      .arg(from)
                      .arg(from + bins_.width)
                      .arg(bins_.counts[i]);
    }
    // The tool tip and the accessible description give the exact counts, also when the widget is
    // too small for the plot to be drawn.
    setToolTip(plainToolTip(title_ + QLatin1Char('\n') + counts.join(QLatin1Char('\n'))));
    setAccessibleName(title_); // a chart: a screen reader reads its title and counts
    setAccessibleDescription(counts.join(QStringLiteral(", ")));
    update();
}

const QColor MarkHistogram::BarColour{40, 80, 200};

QRect MarkHistogram::plotArea() const {
    // Starts at 1, like the scale in paintEvent, so that an empty class still gets a plot with one
    // count line.
    int highest = 1;
    for (const int c : bins_.counts) {
        highest = std::max(highest, c);
    }
    const QFontMetrics plainMetrics(plain());
    const int lineHeight = plainMetrics.height();
    // Room for the title, then one more line for the count written above the tallest bar, which
    // reaches the top of the plot.
    const int top = 4 + QFontMetrics(bold()).height() + 6 + lineHeight;
    // The left margin grows with the widest count, so that the numbers beside the axis are not
    // cut: a highest count of 100 takes three digits' width.
    const int left = 8 + plainMetrics.horizontalAdvance(QString::number(highest));
    return {left, top, width() - left - 10, height() - top - lineHeight - 10};
}

void MarkHistogram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QFontMetrics plainMetrics(plain());
    const QFontMetrics boldMetrics(bold());
    p.setFont(bold());
    p.setPen(Qt::black);
    const QRect titleRect(6, 4, width() - 12, boldMetrics.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               boldMetrics.elidedText(title_, Qt::ElideRight, titleRect.width()));

    int highest = 0;
    int total = 0;
    for (const int c : bins_.counts) {
        highest = std::max(highest, c);
        total += c;
    }
    p.setFont(plain());
    const int lineHeight = plainMetrics.height();
    const QRect plot = plotArea();
    const int left = plot.left();
    // Too small for a readable plot: the frame and the title already drawn are all that is shown.
    if (plot.width() < 20 || plot.height() < 20) {
        return;
    }
    // The axes and the bins' edges are still drawn after this message, so an empty class shows the
    // range of its marks.
    if (total == 0) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("Aucune feuille"));
    }
    const int n = static_cast<int>(bins_.counts.size());
    const double binWidth = static_cast<double>(plot.width()) / n;
    // At least 1, since yOf divides by it.
    const int scale = std::max(highest, 1);
    // The height above the bottom edge for a count: with a plot 200 pixels high and a scale of 8,
    // a count of 2 lies 50 pixels up, and 8 reaches the top.
    auto yOf = [&](int count) {
        return plot.bottom() -
               static_cast<int>(std::lround(static_cast<double>(count) * plot.height() / scale));
    };

    // Count lines: every count up to 10, then a few round steps.
    const int step = scale <= 10 ? 1 : (scale + 4) / 5;
    for (int c = step; c <= scale; c += step) {
        const int y = yOf(c);
        p.setPen(QColor(225, 225, 225));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRect(2, y - lineHeight / 2, left - 6, lineHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(c));
    }

    for (int i = 0; i < n; ++i) {
        const int count = bins_.counts[static_cast<std::size_t>(i)];
        // Both edges are rounded from the exact position, not added up, so a bin starts where the
        // one before it ends and no error builds up. With bins 10.25 pixels wide, bin 1 runs from
        // 10 to 21 and bin 2 starts at 21.
        const int x0 = plot.left() + static_cast<int>(std::lround(i * binWidth));
        const int x1 = plot.left() + static_cast<int>(std::lround((i + 1) * binWidth));
        if (count > 0) {
            // One pixel is taken off at each side, which leaves a blank column between
            // neighbouring bars.
            const QRect bar(QPoint(x0 + 1, yOf(count)), QPoint(x1 - 1, plot.bottom()));
            p.fillRect(bar, BarColour);
            p.setPen(Qt::black);
            // Ten pixels wider than the bin on both sides, so that a count of several digits is
            // not cut over a narrow bar.
            p.drawText(QRect(x0 - 10, bar.top() - lineHeight, x1 - x0 + 20, lineHeight),
                       Qt::AlignHCenter | Qt::AlignBottom, QString::number(count));
        }
    }

    // The axes, then the bins' edges: every one while they fit, else every
    // other one.
    p.setPen(Qt::black);
    p.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    p.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    // The last edge has the largest number and so stands for the widest label.
    const int widest = plainMetrics.horizontalAdvance(QString::number(n * bins_.width));
    // A label needs its width and 6 pixels of air. With labels 18 pixels wide, bins of 24 pixels
    // are all labelled, bins of 14 every second one as 28 is enough, and bins of 10 every fifth.
    const int every = binWidth >= widest + 6 ? 1 : binWidth * 2 >= widest + 6 ? 2 : 5;
    // Up to n included: n bins have n + 1 edges.
    for (int i = 0; i <= n; i += every) {
        const int x = plot.left() + static_cast<int>(std::lround(i * binWidth));
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        p.drawText(QRect(x - 20, plot.bottom() + 3, 40, lineHeight),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(i * bins_.width));
    }
}

// ---------------------------------------------------------------- bars

const QColor ProposalBars::CorrectColour{0, 150, 0};
const QColor ProposalBars::WrongColour{150, 150, 150};
const QColor ProposalBars::TrapColour{210, 40, 40};

namespace {
// Shared by sizeHint, barArea and paintEvent, so that the height asked for and the rows painted
// agree.
constexpr int RowHeight = 20;
constexpr int Margin = 6;
} // namespace

ProposalBars::ProposalBars(QString title, QString figures, bool misleading, std::vector<Bar> bars,
                           QWidget* parent)
    : QWidget(parent), title_(std::move(title)), figures_(std::move(figures)),
      misleading_(misleading), bars_(std::move(bars)) {
    setFont(plain());
    // The height is fixed by sizeHint, so a long list of questions makes the scroll area scroll
    // instead of squeezing the rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(plainToolTip(title_));
    setAccessibleName(title_);
    setAccessibleDescription(figures_);
}

int ProposalBars::headerHeight() const {
    const int line = QFontMetrics(bold()).height() + 2;
    // Two lines, the title and the figures, and a third for the warning. This must match the lines
    // paintEvent writes, or the text would run into the first bar.
    return Margin + line * (misleading_ ? 3 : 2);
}

QSize ProposalBars::sizeHint() const {
    return {600, headerHeight() + static_cast<int>(bars_.size()) * RowHeight + Margin};
}

QSize ProposalBars::minimumSizeHint() const {
    // As high as the hint, so that no proposal is cut off; only the width may shrink.
    return {360, sizeHint().height()};
}

QRect ProposalBars::barArea(std::size_t i) const {
    // The texts get 45 % of the width, between 150 and 380 pixels. A widget 600 wide gives them
    // 270, so the bars start at 276 + 8 = 284.
    const int textRight = Margin + std::clamp(width() * 45 / 100, 150, 380);
    // Measured in bold for the widest share, because paintEvent writes the shares in bold to the
    // right of the bar.
    const int shareWidth = QFontMetrics(bold()).horizontalAdvance(QStringLiteral("100 %")) + 8;
    const int left = textRight + 8;
    // The bar keeps some length in a very narrow widget, where the right edge would otherwise fall
    // to the left of the left one.
    const int right = std::max(left + 20, width() - Margin - shareWidth);
    const int top = headerHeight() + static_cast<int>(i) * RowHeight + 3;
    // Both corners belong to the rectangle, so the bar is 14 pixels high: with 3 free above and 3
    // below it fills the row of 20.
    return {QPoint(left, top), QPoint(right, top + RowHeight - 7)};
}

void ProposalBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics boldMetrics(bold());
    const int line = boldMetrics.height() + 2;
    int y = Margin;
    p.setFont(bold());
    p.setPen(Qt::black);
    p.drawText(QRect(Margin, y, width() - 2 * Margin, line), Qt::AlignLeft | Qt::AlignVCenter,
               boldMetrics.elidedText(title_, Qt::ElideRight, width() - 2 * Margin));
    y += line;
    p.setFont(plain());
    // Not shortened like the title: the figures are short, and a cut number would mislead.
    p.drawText(QRect(Margin + 12, y, width() - 2 * Margin - 12, line),
               Qt::AlignLeft | Qt::AlignVCenter, figures_);
    y += line;
    if (misleading_) {
        p.setFont(bold());
        p.setPen(TrapColour.darker(130));
        p.drawText(QRect(Margin + 12, y, width() - 2 * Margin - 12, line),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("attention : une proposition fausse a été cochée plus "
                                  "souvent que toute proposition juste"));
    }

    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const Bar& bar = bars_[i];
        const QRect area = barArea(i);
        // Takes back the 3 pixels that barArea added, to place the texts over the full row.
        const int rowTop = area.top() - 3;
        // The solution mark of the grid, the number and the text.
        p.setFont(bold());
        p.setPen(CorrectColour.darker(130));
        if (bar.correct) {
            p.drawText(QRect(Margin + 12, rowTop, 14, RowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("«"));
        }
        p.setFont(bar.correct ? bold() : plain());
        p.setPen(Qt::black);
        const QRect textRect(Margin + 28, rowTop, area.left() - 8 - Margin - 28, RowHeight);
        const QString text = QString::number(bar.proposal) + QStringLiteral(". ") + bar.text;
        // Measured with the painter's font as it now is, since a correct proposal is written in
        // bold and needs more room than the others.
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(text, Qt::ElideRight, textRect.width()));

        // The pale track is painted over the full length first, so that a share of zero still
        // shows where its bar would be.
        p.fillRect(area, TrackColour);
        // The clamp keeps the bar inside its track. A share of 0.75 on a track 200 pixels wide
        // gives 150 pixels.
        const int length =
            static_cast<int>(std::lround(std::clamp(bar.share, 0.0, 1.0) * area.width()));
        if (length > 0) {
            // Being correct comes first: the trap colour can only fall on a wrong proposal.
            p.fillRect(QRect(area.left(), area.top(), length, area.height()),
                       bar.correct ? CorrectColour
                       : bar.trap  ? TrapColour
                                   : WrongColour);
        }
        p.setFont(bold());
        p.setPen(Qt::black);
        p.drawText(QRect(area.right() + 6, rowTop, width() - area.right() - 6, RowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, bar.shareText);
    }
}

// ---------------------------------------------------------------- dialog

TE_Classe::TE_Classe(const ReviewContext& context, QWidget* parent)
    : ModalDialog(parent), context_(context), state_(std::make_unique<ReviewState>()) {
    setObjectName(QStringLiteral("E_Classe"));
    setWindowTitle(QStringLiteral("Résultats de la classe"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setFont(plain());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    L_Classe = label(this, "L_Classe");
    L_Classe->setFont(bold());
    L_Indicatif =
        label(this, "L_Indicatif",
              QStringLiteral("Moins de 10 feuilles : ces chiffres sont seulement indicatifs."));
    L_Indicatif->setFont(bold());
    look::setColours(*L_Indicatif, ProposalBars::TrapColour.darker(130));
    layout->addWidget(L_Classe);
    layout->addWidget(L_Indicatif);

    Onglets = new QTabWidget(this);
    Onglets->setObjectName(QStringLiteral("Onglets"));
    layout->addWidget(Onglets, 1);

    // Each function adds its tab to Onglets, so the widget must exist by now, and the order of the
    // calls is the order of the tabs.
    buildPupilsTab();
    buildQuestionsTab();
    buildTestTab();
    buildButtons(*layout);

    QSize size(940, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Each side is limited separately to 95 % of the usable screen: on 800 by 600 the dialog
        // opens at 760 by 570.
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    }
    resize(size);
}

void TE_Classe::buildPupilsTab() {
    // The pupils: the table and the files left out on the left, the figures
    // and the two histograms on the right.
    auto* pupils = new QWidget(Onglets);
    auto* pupilsLayout = new QHBoxLayout(pupils);
    auto* left = new QVBoxLayout;
    pupilModel_ = new PupilTableModel(this);
    pupilOrder_ = new QSortFilterProxyModel(this);
    pupilOrder_->setSourceModel(pupilModel_);
    // The proxy compares what the model gives for this role, not the text displayed, which would
    // put "10" before "9".
    pupilOrder_->setSortRole(PupilTableModel::SortRole);
    Grille = new QTableView(pupils);
    Grille->setModel(pupilOrder_);
    setUpTable(Grille, "Grille");
    Grille->setAccessibleName(QStringLiteral("Élèves de la classe"));
    Grille->horizontalHeader()->setToolTip(
        QStringLiteral("Cliquer sur un titre de colonne trie le tableau"));
    left->addWidget(Grille, 1);
    L_Incompletes = label(pupils, "L_Incompletes");
    L_Incompletes->setWordWrap(true);
    L_Incompletes->setStyleSheet(QStringLiteral("color: #a04000;"));
    left->addWidget(L_Incompletes);
    auto* leftOutTitle = label(pupils, "L_Ecartes", QStringLiteral("Fichiers écartés"));
    leftOutTitle->setFont(bold());
    left->addWidget(leftOutTitle);
    // Only the contents change later: the fill functions call setTable on this same model, so the
    // view stays connected to it.
    leftOutModel_ = new ColumnTableModel(leftOutFiles({}), this);
    Ecartes = table(pupils, "Ecartes", leftOutModel_);
    Ecartes->setAccessibleName(QStringLiteral("Fichiers écartés"));
    Ecartes->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(Ecartes);
    L_Liste = label(pupils, "L_Liste");
    L_Liste->setFont(bold());
    left->addWidget(L_Liste);
    auto* roll = new QHBoxLayout;
    absentModel_ = new ColumnTableModel(absentTable({}), this);
    Absents = table(pupils, "Absents", absentModel_);
    Absents->horizontalHeader()->setStretchLastSection(true);
    Absents->setAccessibleName(QStringLiteral("Élèves de la liste sans feuille"));
    unknownModel_ = new ColumnTableModel(unknownTable({}), this);
    Inconnus = table(pupils, "Inconnus", unknownModel_);
    Inconnus->horizontalHeader()->setStretchLastSection(true);
    Inconnus->setAccessibleName(QStringLiteral("Feuilles dont le nom manque à la liste"));
    roll->addWidget(Absents, 1);
    roll->addWidget(Inconnus, 2);
    left->addLayout(roll);
    pupilsLayout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    figuresModel_ = new ColumnTableModel(markFiguresTable({}), this);
    Chiffres = table(pupils, "Chiffres", figuresModel_);
    Chiffres->setAccessibleName(QStringLiteral("Chiffres de la classe"));
    Chiffres->verticalHeader()->show();
    Chiffres->verticalHeader()->setFont(bold());
    Chiffres->setSelectionMode(QAbstractItemView::NoSelection);
    Chiffres->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Chiffres->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Chiffres->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the scroll bars off, each row must fit. The height is set here from the empty class's
    // table and fillFigures does not set it again, so the number of rows must not depend on the
    // class.
    Chiffres->setFixedHeight(Chiffres->horizontalHeader()->sizeHint().height() +
                             figuresModel_->rowCount() * 20 + 4);
    right->addWidget(Chiffres);
    Histo_Note = new MarkHistogram(pupils);
    Histo_Note->setObjectName(QStringLiteral("Histo_Note"));
    Histo_20 = new MarkHistogram(pupils);
    Histo_20->setObjectName(QStringLiteral("Histo_20"));
    right->addWidget(Histo_Note, 1);
    right->addWidget(Histo_20, 1);
    pupilsLayout->addLayout(right, 2);
    Onglets->addTab(pupils, QStringLiteral("Élèves"));
}

void TE_Classe::buildQuestionsTab() {
    auto* questions = new QWidget(Onglets);
    auto* questionsLayout = new QVBoxLayout(questions);
    L_Indices = label(questions, "L_Indices");
    L_Indices->setWordWrap(true);
    questionsLayout->addWidget(L_Indices);
    auto* split = new QSplitter(Qt::Vertical, questions);
    split->setObjectName(QStringLiteral("Partage_Questions"));
    // Neither the table nor the bars can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    // Each column's title says what it measures in its tool tip.
    questionModel_ = new ColumnTableModel(questionTable({}), this);
    questionOrder_ = new QSortFilterProxyModel(this);
    questionOrder_->setSourceModel(questionModel_);
    // Sorted by the model's own keys, as for the pupils, so that signs, percent signs and dashes
    // in the texts play no part.
    questionOrder_->setSortRole(ColumnTableModel::SortRole);
    Indices = new QTableView(split);
    Indices->setModel(questionOrder_);
    setUpTable(Indices, "Indices");
    Indices->setAccessibleName(QStringLiteral("Indices des questions"));
    split->addWidget(Indices);
    Questions = new QScrollArea(split);
    Questions->setObjectName(QStringLiteral("Questions"));
    // The page takes the width of the scroll area, which is why the horizontal scroll bar can be
    // off and the bars redraw to fit.
    Questions->setWidgetResizable(true);
    Questions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    split->addWidget(Questions);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    // Handle 1 is the one above the second widget, the only one visible: Qt keeps handle 0 hidden.
    split->handle(1)->setAccessibleName(
        QStringLiteral("Partage entre les indices et les propositions"));
    questionsLayout->addWidget(split, 1);
    Onglets->addTab(questions, QStringLiteral("Questions"));
}

void TE_Classe::buildTestTab() {
    auto* test = new QWidget(Onglets);
    auto* testLayout = new QVBoxLayout(test);
    L_Test = label(test, "L_Test");
    L_Test->setWordWrap(true);
    testLayout->addWidget(L_Test);
    // Each row's title says what it measures in its tool tip.
    testModel_ = new ColumnTableModel(testFiguresTable({}), this);
    Test = table(test, "Test", testModel_);
    Test->setAccessibleName(QStringLiteral("Indices du test"));
    Test->verticalHeader()->show();
    Test->verticalHeader()->setFont(bold());
    Test->setSelectionMode(QAbstractItemView::NoSelection);
    Test->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Test->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Test->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same rule as for Chiffres: fillTest changes the contents but not this height, so the
    // number of rows must stay the same for each class.
    Test->setFixedHeight(Test->horizontalHeader()->sizeHint().height() +
                         testModel_->rowCount() * 20 + 4);
    Test->setMaximumWidth(460);
    testLayout->addWidget(Test);
    auto* explanations = label(test, "L_Test_Explications");
    explanations->setWordWrap(true);
    QStringList lines;
    for (int i = 0; i < TestFigureCount; ++i) {
        // The index is cast to the enumeration, whose values must therefore run from 0 to
        // TestFigureCount - 1 without a gap.
        const FigureText& text = figureText(static_cast<TestFigure>(i));
        lines << fromUtf8(text.name) + QStringLiteral(" : ") + fromUtf8(text.explanation);
    }
    explanations->setText(lines.join(QLatin1Char('\n')));
    testLayout->addWidget(explanations);
    testLayout->addStretch(1);
    Onglets->addTab(test, QStringLiteral("Test"));
}

void TE_Classe::buildButtons(QVBoxLayout& layout) {
    auto* buttons = new QHBoxLayout;
    B_Exporter = new QPushButton(QStringLiteral("&Exporter…"), this);
    B_Exporter->setObjectName(QStringLiteral("B_Exporter"));
    B_Exporter->setToolTip(
        QStringLiteral("Enregistre les résultats de la classe dans un classeur (.xlsx)"));
    B_Exporter->setAccessibleName(QStringLiteral("Exporter les résultats de la classe"));
    B_Exporter->setMinimumSize(80, 30);
    // Otherwise Enter would start the export while this button has the focus; as it is, Enter goes
    // to OK.
    B_Exporter->setAutoDefault(false);
    connect(B_Exporter, &QPushButton::clicked, this, &TE_Classe::ExporterClick);
    buttons->addWidget(B_Exporter);
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(glyphs::icon(glyphs::Glyph::Ok), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(bold());
    BitBtn1->setMinimumSize(80, 30);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    // As wide as the export on the left, so that OK stays in the middle.
    buttons->addSpacing(B_Exporter->sizeHint().width());
    layout.addLayout(buttons);
}

TE_Classe::~TE_Classe() = default;

bool TE_Classe::Collect(const std::string& questionnairePath) {
    // Collected beside the present state: if it fails, the class shown before stays whole, with
    // its results and its analysis.
    auto fresh = std::make_unique<ReviewState>();
    auto collected = CollectClassResults(*fresh, context_, questionnairePath);
    if (!collected) {
        return false;
    }
    state_ = std::move(fresh);
    results_ = std::move(*collected);
    // Needs the new questionnaire and the new results together, hence after both moves.
    analysis_ = AnalyseItems(state_->questionnaire, results_);

    const auto sheets = results_.pupils.size();
    const auto leftOut = results_.leftOut.size();
    QString summary =
        QString::fromStdString(std::string(fileNamePart(state_->questionnaire.path.view()))) +
        QStringLiteral(" : ");
    summary += sheets == 0   ? QStringLiteral("aucune feuille")
               : sheets == 1 ? QStringLiteral("1 feuille")
                             : QStringLiteral("%1 feuilles").arg(sheets);
    if (leftOut > 0) {
        summary += leftOut == 1 ? QStringLiteral(", 1 fichier écarté")
                                : QStringLiteral(", %1 fichiers écartés").arg(leftOut);
    }
    // Pupils who handed in more than once: each of their sheets counts in
    // the figures, which the teacher must know.
    const auto twice = std::count_if(results_.pupils.begin(), results_.pupils.end(),
                                     [](const PupilResult& p) { return p.sheetsForName > 1; });
    if (twice > 0) {
        summary += QStringLiteral(", %1 feuilles d'élèves qui ont remis plusieurs fois").arg(twice);
    }
    // roll_ stays empty when there is no roll to show; fillRoll and the export both test for that.
    roll_ = CallClassRoll({}, state_->questionnaire.path.view(), results_, context_).roll;
    if (roll_ && !roll_->absent.empty()) {
        summary += roll_->absent.size() == 1
                       ? QStringLiteral(", 1 absent")
                       : QStringLiteral(", %1 absents").arg(roll_->absent.size());
    }
    L_Classe->setText(summary);
    L_Indicatif->setVisible(analysis_.indicative);

    // From here on only the members are read, so whatever a fill function shows must have been
    // replaced above.
    fillPupils();
    fillFigures();
    fillQuestions();
    fillIndices();
    fillTest();
    fillRoll();
    return true;
}

bool TE_Classe::showClass(const std::string& questionnairePath) {
    if (!Collect(questionnairePath)) {
        return false;
    }
    // Reached only once the class is collected, so the dialog never opens on a failed load.
    runModal();
    return true;
}

void TE_Classe::fillPupils() {
    // Off while the rows are replaced and the columns measured, so that the table is not sorted
    // again on the way.
    Grille->setSortingEnabled(false);
    pupilModel_->setPupils(results_.pupils);
    QStringList incomplete;
    for (const auto& pupil : results_.pupils) {
        if (const std::string remarks = pupilRemarks(pupil); !remarks.empty()) {
            // Named by the answer file, which is what the teacher has to open to check the sheet
            // by hand.
            incomplete << QString::fromStdString(std::string(pupil.answerFile())) +
                              QStringLiteral(" : ") + QString::fromStdString(remarks);
        }
    }
    L_Incompletes->setText(incomplete.isEmpty() ? QString()
                                                : QStringLiteral("À vérifier à la main :\n") +
                                                      incomplete.join(QLatin1Char('\n')));
    L_Incompletes->setVisible(!incomplete.isEmpty());
    Grille->resizeColumnsToContents();
    // The names take the room left.
    const auto& shown = PupilTableModel::shownColumns();
    // Looked up, so that the order of the columns can change freely. The Pupil column must stay
    // among those shown, since a failed search would give an index past the last column.
    const auto names = std::find(shown.begin(), shown.end(), PupilColumn::Pupil) - shown.begin();
    Grille->horizontalHeader()->setSectionResizeMode(static_cast<int>(names), QHeaderView::Stretch);
    // The chooser's order until a column's title is clicked.
    Grille->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Grille->setSortingEnabled(true);

    leftOutModel_->setTable(leftOutFiles(results_));
    Ecartes->resizeColumnToContents(0);
    // Between one and four rows are in view: 9 files left out give 4 rows, and the rest is reached
    // by scrolling.
    const int rows = std::clamp(static_cast<int>(results_.leftOut.size()), 1, 4);
    Ecartes->setFixedHeight(Ecartes->horizontalHeader()->sizeHint().height() + rows * 20 + 4);
    Ecartes->setVisible(!results_.leftOut.empty());
    // No member keeps this label, so it is found by the object name given in buildPupilsTab; the
    // two names must stay the same.
    if (QLabel* title = findChild<QLabel*>(QStringLiteral("L_Ecartes"))) {
        title->setText(results_.leftOut.empty() ? QStringLiteral("Aucun fichier écarté.")
                                                : QStringLiteral("Fichiers écartés"));
    }
}

void TE_Classe::fillRoll() {
    const bool shown = roll_.has_value();
    L_Liste->setVisible(shown);
    Absents->setVisible(shown);
    Inconnus->setVisible(shown);
    // Also set when there is no roll: the empty one clears the names of the class shown before.
    absentModel_->setTable(absentTable(shown ? *roll_ : ClassRoll{}));
    unknownModel_->setTable(unknownTable(shown ? *roll_ : ClassRoll{}));
    if (!shown) {
        return;
    }
    L_Liste->setText(QStringLiteral("Liste de classe %1 : %2, %3")
                         .arg(QString::fromStdString(std::string(fileNamePart(roll_->listPath))))
                         .arg(roll_->absent.empty() ? QStringLiteral("aucun absent")
                              : roll_->absent.size() == 1
                                  ? QStringLiteral("1 absent")
                                  : QStringLiteral("%1 absents").arg(roll_->absent.size()))
                         .arg(roll_->unknown.empty() ? QStringLiteral("aucun nom inconnu")
                              : roll_->unknown.size() == 1
                                  ? QStringLiteral("1 nom inconnu")
                                  : QStringLiteral("%1 noms inconnus").arg(roll_->unknown.size())));
    Inconnus->resizeColumnToContents(0);
    const int rows =
        std::clamp(static_cast<int>(std::max(roll_->absent.size(), roll_->unknown.size())), 1, 4);
    const int height = Absents->horizontalHeader()->sizeHint().height() + rows * 20 + 4;
    Absents->setFixedHeight(height);
    Inconnus->setFixedHeight(height);
}

void TE_Classe::ExporterClick() {
    // Nothing to export until a class with at least one question has been collected.
    if (state_->questionnaire.count == 0) {
        return;
    }
    // Made at the first export and kept for the next ones; one that is already set is used as it
    // is.
    if (!saveDialog_) {
        saveDialog_ = std::make_unique<QtSaveFileDialog>();
    }
    const std::string qcm(fileNamePart(state_->questionnaire.path.view()));
    // "MATHS.QCM" gives "MATHS". Without a dot, rfind gives npos and the whole name is kept;
    // ".QCM" leaves nothing, hence the fallback below.
    std::string base = qcm.substr(0, qcm.rfind('.'));
    if (base.empty()) {
        base = "classe";
    }
    SaveDialogSettings settings;
    settings.title = QStringLiteral("Exporter les résultats de la classe");
    settings.nameFilter = QStringLiteral("Classeur (*.xlsx)");
    settings.defaultSuffix = QStringLiteral("xlsx");
    // The teacher's documents, never the class folder unless chosen there.
    settings.folder = documentsFolder();
    settings.fileName = QString::fromUtf8(base.c_str()) + QStringLiteral(".xlsx");
    const auto chosen = saveDialog_->run(this, settings);
    // The teacher cancelled: nothing is written and no message is shown.
    if (!chosen) {
        return;
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The roll is passed as a pointer into roll_, or null when there is none. It is only needed
    // until the write below returns.
    const ClassWorkbook workbook{state_->questionnaire, results_, analysis_,
                                 roll_ ? &*roll_ : nullptr};
    const auto error = WriteClassWorkbook(*chosen, workbook);
    // Put back before either message box, which would otherwise appear under the waiting cursor.
    QApplication::restoreOverrideCursor();
    if (error) {
        ShowErrorBox(context_, *error);
        return;
    }
    ShowNoticeBox(context_,
                  "Les résultats de la classe sont enregistrés dans « " + *chosen + " ».");
}

void TE_Classe::fillFigures() {
    figuresModel_->setTable(markFiguresTable(results_));
    std::vector<long double> proposed;
    std::vector<long double> report;
    // Both lists take one mark from each sheet, so the two histograms cover the same sheets, and a
    // pupil who handed in twice counts twice in both.
    for (const auto& pupil : results_.pupils) {
        proposed.push_back(pupil.proposedMark.toExtended());
        report.push_back(pupil.reportMark.toExtended());
    }
    Histo_Note->setBins(qText(heading::ScaleMark), proposedMarkBins(proposed));
    Histo_20->setBins(qText(heading::ReportMark), reportMarkBins(report));
}

void TE_Classe::fillQuestions() {
    // These point to widgets of the previous page, which setWidget deletes at the end of this
    // function, so they must be dropped.
    questionBars.clear();
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(2);

    auto* legend = label(page, "L_Legende");
    // The one label here with markup: its text is made only of fixed words and colour names, with
    // nothing from the files.
    legend->setTextFormat(Qt::RichText);
    legend->setText(
        QStringLiteral(
            "Part des élèves qui ont coché chaque proposition : "
            "<span style=\"color:%1\">■</span> « proposition juste &nbsp; "
            "<span style=\"color:%2\">■</span> proposition fausse &nbsp; "
            "<span style=\"color:%3\">■</span> proposition fausse cochée plus souvent que toute "
            "proposition juste")
            .arg(ProposalBars::CorrectColour.name(), ProposalBars::WrongColour.name(),
                 ProposalBars::TrapColour.name()));
    legend->setWordWrap(true);
    layout->addWidget(legend);

    const Questionnaire& q = state_->questionnaire;
    for (const QuestionFigures& figures : analysis_.questions) {
        // Questions are numbered from 1, the records are stored from 0.
        const QuestionRecord& record = q.records[static_cast<std::size_t>(figures.question - 1)];
        // The largest share among the correct proposals, the limit a wrong one must pass to count
        // as a trap. It stays 0 when no proposal is correct.
        double mostCorrect = 0;
        for (const auto& p : figures.proposals) {
            if (p.correct) {
                mostCorrect = std::max(mostCorrect, p.tickedShare);
            }
        }
        std::vector<ProposalBars::Bar> bars;
        for (int k = 1; k <= ProposalCount; ++k) {
            const ProposalFigures& p = figures.proposals[static_cast<std::size_t>(k - 1)];
            const auto text = record.proposalText(k);
            // An unused slot: no text, not correct, ticked by nobody.
            if (text.empty() && !p.correct && p.tickedShare == 0) {
                // An empty slot that is marked correct, or that somebody ticked, is not skipped:
                // it appears as "(vide)", so that its share is not lost.
                continue;
            }
            // A trap needs a misleading question and a share strictly above the best correct one.
            // With correct proposals at 0.40 and 0.30, a wrong one at 0.45 is a trap and one at
            // 0.40 is not.
            bars.push_back({k, text.empty() ? QStringLiteral("(vide)") : fromAnsi(text.view()),
                            p.correct,
                            figures.misleading && !p.correct && p.tickedShare > mostCorrect,
                            p.tickedShare, percentText(p.tickedShare)});
        }
        auto* question = new ProposalBars(QStringLiteral("Question %1 : ").arg(figures.question) +
                                              fromAnsi(record.questionText().view()),
                                          QStringLiteral("entièrement juste : ") +
                                              percentText(figures.fullyRightShare) +
                                              QStringLiteral("    écart haut-bas (27 %) : ") +
                                              fromUtf8(gapCell(figures.upperLowerGap)),
                                          figures.misleading, std::move(bars), page);
        question->setObjectName(QStringLiteral("Question_%1").arg(figures.question));
        layout->addWidget(question);
        // The page owns the widget; this list only gives access to it until the next fill.
        questionBars.push_back(question);
    }
    // Takes the spare height, so that a few questions stay together at the top of the page.
    layout->addStretch(1);
    // The previous page goes with its widget.
    Questions->setWidget(page);
}

void TE_Classe::fillIndices() {
    L_Indices->setText(QStringLiteral("Indices : ") + fromUtf8(itemMarksBasisText(analysis_)) +
                       QStringLiteral(". Le titre d'une colonne dit ce qu'elle mesure."));
    // The same order of steps as in fillPupils: sorting off, new contents, indicator cleared,
    // sorting on again.
    Indices->setSortingEnabled(false);
    questionModel_->setTable(questionTable(analysis_));
    Indices->resizeColumnsToContents();
    // The questions' order until a column's title is clicked.
    Indices->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Indices->setSortingEnabled(true);
    // Up to ten questions in view before the table scrolls.
    const int rows = std::clamp(questionModel_->rowCount(), 1, 10);
    const int height = Indices->horizontalHeader()->sizeHint().height() + rows * 20 + 8;
    // The splitter became the table's parent when the table was added to it. If the table is ever
    // placed elsewhere, the cast gives null and the sizes are left alone.
    if (auto* split = qobject_cast<QSplitter*>(Indices->parentWidget())) {
        // Before the dialog is first shown the splitter has no height yet:
        // the sizes are then weights over the room it will get.
        const int whole = std::max(split->height(), 480);
        // The table gets the height of its rows and the bars get the rest, at least 150. With a
        // header of 24 pixels and ten rows the table asks for 232, which leaves 248 of 480.
        split->setSizes({height, std::max(whole - height, 150)});
    }
}

void TE_Classe::fillTest() {
    // The same basis text as in the questions' tab, so that both tabs say alike which marks the
    // figures rest on.
    L_Test->setText(QStringLiteral("Totaux des feuilles : ") +
                    fromUtf8(itemMarksBasisText(analysis_)) + QStringLiteral("."));
    testModel_->setTable(testFiguresTable(analysis_));
}

} // namespace talora
