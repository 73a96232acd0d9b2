#include "about_box.h"

#include "ansi.h"
#include "form_look.h"
#include "free_resources.h"
#include "glyphs.h"

#include <array>

namespace talora {
namespace {

// The copyright holder, as stored: 12 characters, no length byte.
constexpr std::array<char, 12> Holder{'T', 'a', 'l', 'o', 'r', 'a', ' ', '&', ' ', 'C', 'o', '.'};
constexpr const char* CopyrightYears = "2026";

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    return l;
}

QLabel* centred(QWidget* parent, const char* name, const QString& text, const QFont& font,
                QRect geometry, const QColor& colour) {
    QLabel* l = label(parent, name, text, font);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    look::setColours(*l, colour);
    return l;
}

QFrame* panel(QWidget* parent, const char* name, QRect geometry) {
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setGeometry(geometry);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setLineWidth(1);
    return p;
}

// The gauges share one column and differ in their top: 16, 32 and 48 with a height of 14 leave two
// free pixels between them.
Gauge* gauge(QWidget* parent, const char* name, int top, const QColor& colour) {
    auto* g = new Gauge(parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(48, top, 238, 14);
    g->setFont(look::timesBold(12));
    g->setForeColor(colour);
    return g;
}

// The label takes its size from the pixmap. The accessible name stands in for the picture in a
// screen reader, as there is no text to read.
QLabel* picture(QWidget* parent, const char* name, QPoint at, const QPixmap& pixmap,
                const QString& what) {
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setAccessibleName(what);
    image->setPixmap(pixmap);
    image->setGeometry(QRect(at, pixmap.size()));
    return image;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent, ResourceReader readResources) : ModalDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("à propose de ..."));
    // CustomizeWindowHint drops the default title-bar buttons, so what remains is a title without
    // a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The children are placed by pixel and no layout would move them, so the box must not be
    // resized.
    setFixedSize(298, 192);
    setFont(look::systemFont());

    Panel1 = panel(this, "Panel1", {4, 2, 291, 82});
    Image1 = picture(Panel1, "Image1", {2, 2}, glyphs::questionnairePicture(),
                     QStringLiteral("Image d'un questionnaire"));
    Image2 = picture(Panel1, "Image2", {258, 2}, glyphs::reviewPicture(),
                     QStringLiteral("Image de la visualisation des réponses"));
    ProductName = centred(Panel1, "ProductName", QStringLiteral("Création de"), look::timesBold(13),
                          {30, 8, 229, 22}, look::Black);
    Version = centred(Panel1, "Version", QStringLiteral("Questionnaires à Choix Multiples"),
                      look::timesBold(19), {4, 30, 281, 28}, look::Blue);
    Ver = centred(Panel1, "Ver", QStringLiteral("Version 1.4 pour Windows"), look::times(11),
                  {6, 48, 282, 18}, look::Black);
    Copyright =
        centred(Panel1, "Copyright", QString(), look::times(11), {6, 64, 282, 16}, look::Black);

    Panel2 = panel(this, "Panel2", {3, 86, 292, 65});
    Label1 = label(Panel2, "Label1", QStringLiteral("Ressources disponibles"), look::times(12));
    Label1->move(96, 3);
    // The label was moved but given no size; this fits it to its text, and needs the font that
    // label() has already set.
    Label1->adjustSize();
    L_syst = label(Panel2, "L_syst", QStringLiteral("System"), look::timesBold(12));
    L_syst->move(3, 16);
    L_syst->adjustSize();
    L_Gdi = label(Panel2, "L_Gdi", QStringLiteral("Gdi"), look::timesBold(12));
    L_Gdi->move(3, 32);
    L_Gdi->adjustSize();
    L_User = label(Panel2, "L_User", QStringLiteral("User"), look::timesBold(12));
    L_User->move(3, 48);
    L_User->adjustSize();
    P_Syst = gauge(Panel2, "P_Syst", 16, look::Red);
    P_Gdi = gauge(Panel2, "P_Gdi", 32, look::Lime);
    P_User = gauge(Panel2, "P_User", 48, look::Navy);

    OKButton = new QPushButton(glyphs::icon(glyphs::Glyph::Ok), QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(105, 155, 80, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Focus given to the box goes to the button, so the keyboard can close it at once.
    setFocusProxy(OKButton);

    // Calling an empty std::function would throw, hence the fallback.
    FormCreate(readResources ? readResources : ResourceReader(GetFreeSystemResources));
}

ShortString TAboutBox::CopyRight() const {
    // The length is passed along because the array has no closing zero to stop at.
    return ShortString(std::string_view(Holder.data(), Holder.size()));
}

void TAboutBox::FormCreate(const ResourceReader& readResources) {
    Copyright->setText(QStringLiteral("Copyright © %1 ").arg(QLatin1String(CopyrightYears)) +
                       QString::fromStdString(ansiToUtf8(CopyRight().view())));
    // The kind numbers must stay matched with the gauges below: 0 for P_Syst, 1 for P_Gdi, 2 for
    // P_User.
    const int system = readResources(0);
    const int gdi = readResources(1);
    const int user = readResources(2);
    P_Syst->setProgress(system);
    P_Gdi->setProgress(gdi);
    P_User->setProgress(user);
}

} // namespace talora
