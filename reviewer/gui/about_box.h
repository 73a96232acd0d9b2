#pragma once
// The About box "AboutBox": what the product is, its version, the copyright
// line and three gauges of the free resources read once, when the box is made.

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

    // The copyright holder's name, 12 characters.
    [[nodiscard]] ShortString CopyRight() const;

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Ver;
    QLabel* Copyright;
    QFrame* Panel2;
    QLabel* Label1;
    QLabel* L_syst;
    QLabel* L_Gdi;
    QLabel* L_User;
    Gauge* P_Syst;
    Gauge* P_Gdi;
    Gauge* P_User;
    QPushButton* OKButton;

private:
    void FormCreate(const ResourceReader& readResources);
};

} // namespace talora
