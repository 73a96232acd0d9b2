#pragma once
// The teacher's window of a class session: the address to type and its QR
// code, the join code, every pupil who joined (live), and "Terminer la
// séance". The session itself runs beside it; this is one of its front ends.

#include "class_session.h"
#include "taker_boxes.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace talora::session {

class SessionWindow final : public QWidget, public SessionObserver {
    Q_OBJECT
public:
    // address: "http://HOST:PORT/"; others: the same session on other addresses.
    SessionWindow(ClassSession& session, QString address, QStringList others,
                  taker::TakerBoxes& boxes, QWidget* parent = nullptr);
    ~SessionWindow() override;

    void pupilChanged(SessionEvent event, const PupilStatus& pupil) override;

signals:
    // The teacher ended the session (the window is closing).
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPupil(const PupilStatus& pupil);
    bool confirmEnd();

    ClassSession& session_;
    taker::TakerBoxes& boxes_;
    QTableWidget* list_;
    QLabel* summary_;
    QPushButton* end_;
    bool ending_ = false;
};

} // namespace talora::session
