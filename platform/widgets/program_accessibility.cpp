/*
 * Gives Qt's accessibility layer its own interfaces for the application, the gauges and the marked
 * main windows. exposeProgram installs the factory interfaceFor, which Qt asks when it needs an
 * object's interface; the name and the window mark are read from what exposeProgram and
 * markMainWindow stored.
 */
#include "program_accessibility.h"

#include "gauge.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QWidget>

namespace talora {
namespace {

constexpr const char* MainWindowProperty = "taloraMainWindow";

QString& programName() {
    static QString name;
    return name;
}

class ProgramInterface final : public QAccessibleApplication {
public:
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !programName().isEmpty()) {
            return programName();
        }
        return QAccessibleApplication::text(t);
    }
};

// The gauge: a progress bar from 0 to 100 whose value is its figure.
class GaugeInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeInterface(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The value interface is a second base with an address of its own, so the cast must
            // come before the pointer turns into void*; a plain this would point at the wrong
            // base.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return gauge()->text();
        }
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QVariant currentValue() const override { return gauge()->progress(); }
    void setCurrentValue(const QVariant&) override {} // shown, never set by the reader
    [[nodiscard]] QVariant maximumValue() const override { return 100; }
    [[nodiscard]] QVariant minimumValue() const override { return 0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

private:
    [[nodiscard]] Gauge* gauge() const { return static_cast<Gauge*>(widget()); }
};

// Tells objects apart by their type or mark and not by the class name Qt passes. Null leaves the
// object to Qt's other factories; a new interface passes to Qt, which keeps it for the object and
// deletes it. The gauge test comes first, so a marked gauge stays a progress bar.
QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    if (object == QCoreApplication::instance()) {
        return new ProgramInterface;
    }
    if (auto* gauge = qobject_cast<Gauge*>(object)) {
        return new GaugeInterface(gauge);
    }
    if (auto* widget = qobject_cast<QWidget*>(object);
        widget != nullptr && widget->property(MainWindowProperty).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void exposeProgram(const QString& name) {
    // The static runs the installation on the first call alone; later calls only replace the name.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
    programName() = name;
}

// Mark the window before its interface is first asked for, as Qt keeps the one it got.
void markMainWindow(QWidget& window) {
    window.setProperty(MainWindowProperty, true);
}

} // namespace talora
