#pragma once
// The About box "AboutBox" (caption « à propose de ... »): what the product
// is, its version, the copyright line and three gauges of the free resources
// read once, when the box is made.

#include "gauge.h"
#include "modal_dialog.h"
#include "short_string.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace talora {

class TAboutBox final : public ModalDialog {
    Q_OBJECT
public:
    // The free resources in percent, by kind (0 system, 1 GDI, 2 USER).
    using ResourceReader = std::function<int(int)>;
    explicit TAboutBox(QWidget* parent = nullptr, ResourceReader readResources = {});

    // `CopyRight`: the copyright holder's name, 12 characters.
    [[nodiscard]] ShortString CopyRight() const;

    QFrame* Panel1;        // the upper panel, what the product is
    QLabel* Image1;        // the icon on the left: a questionnaire
    QLabel* Image2;        // the icon on the right: the answers' view
    QLabel* ProductName;   // « Création de »
    QLabel* Version;       // « Questionnaires à Choix Multiples »
    QLabel* Ver;           // « Version 1.4 pour Windows »
    QLabel* Copyright;     // « Copyright © YEARS HOLDER », under the version
    QFrame* Panel2;        // the lower panel, the free resources
    QLabel* Label1;        // « Ressources disponibles »
    QLabel* L_syst;        // « System »
    QLabel* L_Gdi;         // « Gdi »
    QLabel* L_User;        // « User »
    Gauge* P_Syst;         // the free system resources, in red
    Gauge* P_Gdi;          // the free GDI heap, in lime
    Gauge* P_User;         // the free USER heap, in navy
    QPushButton* OKButton; // « OK »: closes the box

private:
    // `FormCreate`: the copyright line, then the three gauges, read once.
    void FormCreate(const ResourceReader& readResources);
};

} // namespace talora
