#pragma once
// A program's window icon, from the product's icons built into the program
// ("talora-taloset"): every size of it, as the menu entries have it.

#include "embedded_icons.h"

#include <QIcon>
#include <QPixmap>

#include <string>
#include <string_view>

namespace talora {

inline QIcon productIcon(std::string_view name) {
    QIcon icon;
    const std::string wanted = "/" + std::string(name) + ".png";
    for (const auto& file : embeddedIcons()) {
        if (file.path.size() > wanted.size() &&
            file.path.compare(file.path.size() - wanted.size(), wanted.size(), wanted) == 0) {
            QPixmap pixmap;
            if (pixmap.loadFromData(reinterpret_cast<const uchar*>(file.bytes.data()),
                                    static_cast<uint>(file.bytes.size()), "PNG")) {
                icon.addPixmap(pixmap);
            }
        }
    }
    return icon;
}

} // namespace talora
