/*
 * Shows scanned answer sheets one at a time with each box's decision drawn over the image, lets
 * the teacher correct them, and writes the answer files. ScanView draws and finds the box under a
 * click; it borrows pointers to a sheet and a questionnaire that TE_Copies owns, and reports
 * clicks by signal. TE_Copies alone changes the sheets: a click or the space bar ends in
 * toggleSelected, which sets the box, keeps the decision and calls refresh. refresh recomputes the
 * list entry, the mark and the box line from the sheet, so it must follow every change of box or
 * selection. A box is known by its index in the sheet's boxes, which is also its index in
 * setByTeacher.
 */
#include "scan_review.h"

#include "ansi.h"
#include "marking/tally.h"
#include "plain_text.h"
#include "results.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <opencv2/core.hpp>

namespace talora {

namespace {

using scanning::BoxState;

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Box boxes of the grading scale's reading are of no use here.
class SilentBoxes final : public MessageBoxes {
public:
    // refresh computes the mark at every selection and toggle, so a message raised by that
    // computation must not open a window each time.
    void show(const MessageBoxRequest&) override {}
};

// There is no default case, so a compiler can warn when a state is added; Empty leaves the switch
// and takes the grey below it.
QColor colourOf(BoxState state) {
    switch (state) {
    case BoxState::Ticked:
        return QColor(0, 150, 0);
    case BoxState::Cancelled:
        return QColor(200, 0, 0);
    case BoxState::Uncertain:
        return QColor(255, 140, 0);
    case BoxState::Empty:
        break;
    }
    return QColor(120, 120, 120);
}

QString stateText(BoxState state) {
    switch (state) {
    case BoxState::Ticked:
        return QStringLiteral("cochée");
    case BoxState::Cancelled:
        return QStringLiteral("annulée (noircie)");
    case BoxState::Uncertain:
        return QStringLiteral("incertaine");
    case BoxState::Empty:
        break;
    }
    return QStringLiteral("vide");
}

} // namespace

ScanView::ScanView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Vue_Copie"));
    setAccessibleName(QStringLiteral("Copie scannée"));
}

// Both pointers are kept, not copied, so the sheet and the questionnaire must stay where they are
// while shown. TE_Copies can pass addresses inside its vector because it adds or removes no sheet
// after construction.
void ScanView::setSheet(const ScannedSheet* sheet, const PaperQuestionnaire* questionnaire) {
    sheet_ = sheet;
    questionnaire_ = questionnaire;
    image_ = QImage();
    if (sheet_ != nullptr && !sheet_->image.empty()) {
        const scanning::GreyImage& m = sheet_->image;
        // The pixel rows are packed, so the line length is given as the width; without it QImage
        // expects rows padded to 4 bytes, 1004 for a width of 1001. A QImage built on a buffer
        // only refers to it, and copy() gives the view pixels of its own.
        image_ =
            QImage(m.pixels.data(), m.width, m.height, m.width, QImage::Format_Grayscale8).copy();
    }
    // The zoom stays the same, but the widget's size depends on the new image and must be worked
    // out again.
    setZoom(zoom_);
}

// setSheet leaves the former index in place, so a change of sheet must be followed by this call,
// as refresh does.
void ScanView::setSelected(std::optional<std::size_t> box) {
    selected_ = box;
    update();
}

void ScanView::setZoom(double zoom) {
    // From 0.5, steps of 1.25 give 0.625, 0.78 and so on; the seventh would give 2.38 and is held
    // at 2.0. One step back from there gives 1.6, not the 1.91 passed on the way up.
    zoom_ = std::clamp(zoom, 0.1, 2.0);
    const QSize size = image_.isNull() ? QSize(400, 560) : image_.size() * zoom_;
    setFixedSize(size);
    update();
}

// Takes a box from the layout to the widget: layout to frame, frame to scanned page, page to the
// reduced image, then the zoom. An empty polygon comes back when there is no sheet or the index is
// too high.
QPolygonF ScanView::boxOutline(std::size_t box) const {
    QPolygonF outline;
    if (sheet_ == nullptr || questionnaire_ == nullptr || box >= sheet_->boxes.size()) {
        return outline;
    }
    const auto& r = sheet_->boxes[box].box.rect;
    const auto& layout = questionnaire_->layout;
    // Only the top left corner goes through toFrame; width and height are added unchanged, which
    // requires the frame to have the layout's scale and directions.
    const scanning::Point corner = scanning::toFrame(layout, {r.x, r.y});
    const double xs[4] = {corner.x, corner.x + r.width, corner.x + r.width, corner.x};
    const double ys[4] = {corner.y, corner.y, corner.y + r.height, corner.y + r.height};
    for (int i = 0; i < 4; ++i) {
        // frameToImage is a perspective transform, so the result must be divided by its third
        // component. With p = (400, 600, 2), an imageScale of 0.5 and a zoom of 0.5, the point is
        // (200, 300) times 0.25, that is (50, 75).
        const cv::Vec3d p = sheet_->found.frameToImage * cv::Vec3d(xs[i], ys[i], 1);
        const double scale = sheet_->imageScale * zoom_;
        outline << QPointF(p[0] / p[2] * scale, p[1] / p[2] * scale);
    }
    return outline;
}

// Tests the upright rectangle around each outline, so on a tilted page a point just outside a
// corner still counts. Where two enlarged rectangles overlap, the box with the lower index wins.
std::optional<std::size_t> ScanView::boxAt(QPointF point) const {
    if (sheet_ == nullptr) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < sheet_->boxes.size(); ++i) {
        // A little room around the box: a click on its border counts.
        const QRectF bounds = boxOutline(i).boundingRect().adjusted(-3, -3, 3, 3);
        if (bounds.contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

void ScanView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!image_.isNull()) {
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image_.size()) * zoom_), image_);
    }
    if (sheet_ == nullptr) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < sheet_->boxes.size(); ++i) {
        const auto state = sheet_->boxes[i].state;
        QColor fill = colourOf(state);
        // The fill is translucent so that the pupil's mark stays visible under it, fainter still
        // for an empty box.
        fill.setAlpha(state == BoxState::Empty ? 30 : 90);
        // A wide blue border tells the teacher's own decision from the reading; the fill keeps the
        // colour of the state.
        const bool set = sheet_->setByTeacher[i];
        painter.setPen(QPen(set ? QColor(0, 60, 220) : colourOf(state), set ? 3 : 2));
        painter.setBrush(fill);
        painter.drawPolygon(boxOutline(i));
    }
    // Drawn after all the boxes, so that no neighbour's fill covers the dashed frame.
    if (selected_) {
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(boxOutline(*selected_).boundingRect().adjusted(-5, -5, 5, 5));
    }
}

void ScanView::mousePressEvent(QMouseEvent* event) {
    if (const auto box = boxAt(event->position())) {
        emit boxClicked(*box);
    }
}

TE_Copies::TE_Copies(QWidget* parent, PaperQuestionnaire questionnaire,
                     std::vector<ScannedSheet> sheets, std::string folder,
                     const ReviewContext& context, std::string decisions)
    : QDialog(parent), questionnaire_(std::move(questionnaire)), sheets_(std::move(sheets)),
      folder_(std::move(folder)), context_(context), decisions_(std::move(decisions)) {
    // Must come before the list is filled and the first sheet shown, so that their counts of
    // uncertain boxes already include the earlier decisions.
    for (auto& sheet : sheets_) {
        recallDecisions(decisions_, sheet);
    }
    setObjectName(QStringLiteral("TE_Copies"));
    setWindowTitle(QStringLiteral("Copies scannées de ") + utf8(questionnaire_.name));
    auto* layout = new QHBoxLayout(this);
    Liste_Copies = new QListWidget(this);
    Liste_Copies->setObjectName(QStringLiteral("Liste_Copies"));
    Liste_Copies->setAccessibleName(QStringLiteral("Copies lues"));
    Liste_Copies->setFixedWidth(260);
    layout->addWidget(Liste_Copies);
    auto* right = new QVBoxLayout;
    scroll_ = new QScrollArea(this);
    Vue_Copie = new ScanView(scroll_);
    scroll_->setWidget(Vue_Copie);
    right->addWidget(scroll_, 1);
    L_Case = plainLabel(this, "L_Case");
    right->addWidget(L_Case);
    auto* bottom = new QHBoxLayout;
    L_Note = plainLabel(this, "L_Note");
    bottom->addWidget(L_Note, 1);
    BT_Ecrire = new QPushButton(QStringLiteral("&Écrire les fichiers"), this);
    BT_Ecrire->setObjectName(QStringLiteral("BT_Ecrire"));
    auto* cancel = new QPushButton(QStringLiteral("&Annuler"), this);
    cancel->setObjectName(QStringLiteral("BT_Annuler"));
    bottom->addWidget(BT_Ecrire);
    bottom->addWidget(cancel);
    right->addLayout(bottom);
    auto* help = new QLabel(
        QStringLiteral("Cliquez sur une case pour la changer ; N : case incertaine suivante, "
                       "Espace : cochée ou non, + et - : zoom, Page suivante et Page "
                       "précédente : l'autre copie."),
        this);
    help->setWordWrap(true);
    right->addWidget(help);
    layout->addLayout(right, 1);
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        Liste_Copies->addItem(entryText(i));
    }
    connect(Liste_Copies, &QListWidget::currentRowChanged, this, &TE_Copies::showSheet);
    connect(Vue_Copie, &ScanView::boxClicked, this, &TE_Copies::boxClicked);
    connect(BT_Ecrire, &QPushButton::clicked, this, &TE_Copies::writeFiles);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press one and write the
    // files or close the review.
    BT_Ecrire->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // The keys are the review's: no list or button takes them first (the
    // space bar must never press a button by surprise).
    for (QWidget* child : {static_cast<QWidget*>(Liste_Copies), static_cast<QWidget*>(BT_Ecrire),
                           static_cast<QWidget*>(cancel), static_cast<QWidget*>(scroll_)}) {
        child->setFocusPolicy(Qt::NoFocus);
    }
    resize(1000, 760);
    if (!sheets_.empty()) {
        // The signal is already connected, so this row change calls showSheet(0) and fills the
        // view. Without sheets current_ stays -1, and refresh and toggleSelected return at once.
        Liste_Copies->setCurrentRow(0);
    }
}

QString TE_Copies::entryText(std::size_t index) const {
    const int uncertain = uncertainBoxes(sheets_[index]);
    QString text = utf8(sheets_[index].title);
    if (uncertain > 0) {
        text += QStringLiteral(" : ") + QString::number(uncertain) +
                (uncertain > 1 ? QStringLiteral(" cases incertaines")
                               : QStringLiteral(" case incertaine"));
    }
    return text;
}

// An index out of range is ignored, which lets the Page keys pass current_ + 1 or - 1 unchecked.
// The selection is dropped only when the sheet really changes, since it is an index into that
// sheet's boxes.
void TE_Copies::showSheet(int index) {
    if (index < 0 || index >= static_cast<int>(sheets_.size())) {
        return;
    }
    if (index != current_) {
        current_ = index;
        selected_.reset();
        Vue_Copie->setSheet(&sheets_[static_cast<std::size_t>(index)], &questionnaire_);
    }
    // When the row differs, this emits currentRowChanged and enters showSheet again. current_ is
    // already set by then, so the inner call changes no sheet or row and the recursion stops
    // there.
    Liste_Copies->setCurrentRow(index);
    refresh();
}

void TE_Copies::refresh() {
    if (current_ < 0) {
        return;
    }
    auto& sheet = sheets_[static_cast<std::size_t>(current_)];
    Liste_Copies->item(current_)->setText(entryText(static_cast<std::size_t>(current_)));
    Vue_Copie->setSelected(selected_);
    // The mark as the results dialog would give it, the uncertain boxes
    // counted as not ticked until they are set.
    SilentBoxes silent;
    HostFileSystem files;
    const ReviewContext quiet{silent, files, context_.programName};
    ReviewState state;
    state.questionnaire.path = ShortString(questionnaire_.path);
    // Copying stops at MaxQuestions and the count below has the same limit, so it never exceeds
    // the records filled.
    for (std::size_t i = 0; i < questionnaire_.records.size() && i < MaxQuestions; ++i) {
        state.questionnaire.records[i] = questionnaire_.records[i];
    }
    state.questionnaire.count = static_cast<std::uint8_t>(
        std::min<std::size_t>(questionnaire_.records.size(), MaxQuestions));
    // The time is left at zero because this answer sheet is only counted, never written.
    state.sheet = answerSheetOf(questionnaire_, sheet, UncertainBoxes::Empty, SheetTime{});
    state.tally = CountSheet(state.questionnaire, state.sheet);
    const auto view = BuildResultsView(state, quiet);
    const int uncertain = uncertainBoxes(sheet);
    L_Note->setText(
        QStringLiteral("Note proposée : ") + utf8(view.mark) +
        (uncertain > 0 ? QStringLiteral(" (cases incertaines comptées vides)") : QString()));
    if (selected_) {
        const auto& box = sheet.boxes[*selected_];
        // The darkness is a fraction shown as a percentage: 0.437 gives 44.
        L_Case->setText(QStringLiteral("Question %1, proposition %2 : %3 (noirceur %4 %)%5")
                            .arg(box.box.question)
                            .arg(box.box.number)
                            .arg(stateText(box.state))
                            .arg(qRound(box.darkness * 100))
                            .arg(sheet.setByTeacher[*selected_]
                                     ? QStringLiteral(", décidée par vous")
                                     : QString()));
        // The outline is in the view's coordinates, zoom included, as the scroll area needs; the
        // margins keep 80 pixels visible around the box's centre.
        scroll_->ensureVisible(
            static_cast<int>(Vue_Copie->boxOutline(*selected_).boundingRect().center().x()),
            static_cast<int>(Vue_Copie->boxOutline(*selected_).boundingRect().center().y()), 80,
            80);
    } else {
        L_Case->clear();
    }
}

void TE_Copies::boxClicked(std::size_t box) {
    selected_ = box;
    toggleSelected();
}

void TE_Copies::toggleSelected() {
    if (current_ < 0 || !selected_) {
        return;
    }
    auto& sheet = sheets_[static_cast<std::size_t>(current_)];
    // Uncertain, cancelled and empty boxes all become ticked, and a ticked one becomes empty.
    // Setting an uncertain box to not ticked therefore takes two presses.
    setBox(sheet, *selected_, sheet.boxes[*selected_].state != BoxState::Ticked);
    // Kept at each toggle, not at the end, so decisions survive a review that is cancelled.
    keepDecisions(decisions_, sheet);
    refresh();
}

void TE_Copies::nextUncertain() {
    if (sheets_.empty()) {
        return;
    }
    const std::size_t start = current_ < 0 ? 0 : static_cast<std::size_t>(current_);
    std::size_t from = selected_ ? *selected_ + 1 : 0;
    // The bound is <= so that the starting sheet is visited twice. With 3 sheets, from box 7 of
    // sheet 1, the search covers sheet 1 from box 8, sheets 2 and 0, then sheet 1 from box 0,
    // which reaches the boxes before the selection.
    for (std::size_t step = 0; step <= sheets_.size(); ++step) {
        const std::size_t s = (start + step) % sheets_.size();
        const auto& boxes = sheets_[s].boxes;
        for (std::size_t b = step == 0 ? from : 0; b < boxes.size(); ++b) {
            if (boxes[b].state == BoxState::Uncertain) {
                showSheet(static_cast<int>(s));
                // Set after showSheet, which clears the selection when the sheet changes; the
                // second refresh then shows the box.
                selected_ = b;
                refresh();
                return;
            }
        }
        from = 0;
    }
}

void TE_Copies::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_N:
    case Qt::Key_F3:
        nextUncertain();
        return;
    case Qt::Key_Space:
        toggleSelected();
        return;
    case Qt::Key_Plus:
        Vue_Copie->setZoom(Vue_Copie->zoom() * 1.25);
        return;
    case Qt::Key_Minus:
        Vue_Copie->setZoom(Vue_Copie->zoom() / 1.25);
        return;
    case Qt::Key_PageDown:
        showSheet(current_ + 1);
        return;
    case Qt::Key_PageUp:
        showSheet(current_ - 1);
        return;
    default:
        // Other keys keep the dialog's usual behaviour, such as Escape to cancel.
        QDialog::keyPressEvent(event);
    }
}

void TE_Copies::writeFiles() {
    report_.clear();
    std::string unwritten;
    // Taken once, so that all the files of one run bear the same time.
    const SheetTime now = localTimeNow();
    for (const auto& sheet : sheets_) {
        // Sheets with an uncertain box are skipped and named at the end, so the Ask policy below
        // never meets one.
        if (uncertainBoxes(sheet) > 0) {
            unwritten += (unwritten.empty() ? "" : ", ") + sheet.title;
            continue;
        }
        const auto answers = answerSheetOf(questionnaire_, sheet, UncertainBoxes::Ask, now);
        const auto written = writeAnswerFile(folder_, answers);
        report_.push_back(sheet.title + " : " +
                          (written.name.empty() ? written.error : written.name));
        // The warning concerns a file's content, so it is added only when the file was written.
        if (const auto cut = answersCutAt(answers); cut && !written.name.empty()) {
            report_.push_back(answersCutMessage(sheet, answers, *cut));
        }
    }
    std::string text;
    for (const auto& line : report_) {
        text += line + "\n";
    }
    if (!unwritten.empty()) {
        text += "Non écrites, des cases restent incertaines : " + unwritten + ".";
    }
    // The summary is shown before the dialog closes; report_ keeps its lines for the caller
    // afterwards.
    context_.boxes.show({BoxIcon::Information, context_.programName, text, {}});
    accept();
}

} // namespace talora
