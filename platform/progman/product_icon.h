#pragma once
// A program's window icon, from the product's icons built into the program
// ("talora-taloset"): every size of it, as the menu entries have it. Each
// size is decoded when it is first asked for (a window manager asks for
// them as the window is shown; a desktop that draws no icons, never): the
// program does not decode them all before its window is up.

#include "embedded_icons.h"
#include "numbers.h"

#include <QBuffer>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talora {

class EmbeddedIconEngine final : public QIconEngine {
public:
    struct Picture {
        QSize size;
        std::string_view png; // built into the program
        QPixmap decoded;      // once asked for
    };

    explicit EmbeddedIconEngine(std::vector<Picture> pictures) : pictures_(std::move(pictures)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const Picture* p = bestFor(size);
        return p ? p->size.scaled(size.boundedTo(p->size), Qt::KeepAspectRatio) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Picture* p = bestFor(size);
        if (p == nullptr) {
            return {};
        }
        if (p->decoded.isNull()) {
            p->decoded.loadFromData(reinterpret_cast<const uchar*>(p->png.data()),
                                    static_cast<uint>(p->png.size()), "PNG");
        }
        const QSize wanted = actualSize(size, mode, state);
        return p->decoded.size() == wanted || p->decoded.isNull()
                   ? p->decoded
                   : p->decoded.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPixmap shown = pixmap(rect.size(), mode, state);
        QRect at(QPoint(0, 0), shown.size());
        at.moveCenter(rect.center());
        painter->drawPixmap(at, shown);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const Picture& p : pictures_) {
            sizes << p.size;
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new EmbeddedIconEngine(pictures_); }
    QString key() const override { return QStringLiteral("talora-embedded"); }
    bool isNull() override { return pictures_.empty(); }

private:
    // The smallest picture at least as large as size, else the largest.
    Picture* bestFor(const QSize& size) {
        Picture* best = nullptr;
        for (Picture& p : pictures_) {
            const bool covers = p.size.width() >= size.width() && p.size.height() >= size.height();
            const bool bestCovers = best != nullptr && best->size.width() >= size.width() &&
                                    best->size.height() >= size.height();
            const auto area = [](const QSize& s) { return s.width() * s.height(); };
            if (best == nullptr || (covers && (!bestCovers || area(p.size) < area(best->size))) ||
                (!covers && !bestCovers && area(p.size) > area(best->size))) {
                best = &p;
            }
        }
        return best;
    }

    std::vector<Picture> pictures_;
};

// The size the theme's folder says ("32x32/apps/..."); invalid when the
// folder says none (the scalable pictures).
inline QSize themeFolderSize(std::string_view path) {
    const auto slash = path.find('/');
    const auto times = path.find('x');
    if (slash == std::string_view::npos || times == std::string_view::npos || times > slash) {
        return {};
    }
    const auto width = parseInteger<int>(path.substr(0, times));
    const auto height = parseInteger<int>(path.substr(times + 1, slash - times - 1));
    return width && height ? QSize(width.value, height.value) : QSize();
}

inline QIcon productIcon(std::string_view name) {
    std::vector<EmbeddedIconEngine::Picture> pictures;
    const std::string wanted = "/" + std::string(name) + ".png";
    for (const auto& file : embeddedIcons()) {
        if (file.path.size() > wanted.size() &&
            file.path.compare(file.path.size() - wanted.size(), wanted.size(), wanted) == 0) {
            // The size its folder gives, else the picture's header.
            QSize size = themeFolderSize(file.path);
            if (!size.isValid()) {
                QByteArray bytes = QByteArray::fromRawData(
                    file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
                QBuffer buffer(&bytes);
                size = QImageReader(&buffer, "PNG").size();
            }
            if (size.isValid()) {
                pictures.push_back({size, file.bytes, {}});
            }
        }
    }
    if (pictures.empty()) {
        return {};
    }
    return QIcon(new EmbeddedIconEngine(std::move(pictures)));
}

} // namespace talora
