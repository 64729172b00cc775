/*
 * Hands out the panel's bitmaps from a cache kept for the whole process, the program's tray icon,
 * and the panel font chosen by interface language.
 */
#include "panel/window/images.h"

#include <map>
#include <utility>

#include "ui/program_images.h"

namespace wlumora {

const QImage& bitmap(int number, qreal scale) {
    // Node by node: a bitmap handed out stays where it is while others are read.
    static std::map<std::pair<int, bool>, QImage> cache;
    // There are only two entries per number: any scale above 1 shares one key, so scales 1.5 and 3
    // both read the same image.
    const std::pair<int, bool> key{number, scale > 1};
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QImage image = ulvo::ui::programImage(QStringLiteral("wlumora-panel"), number, scale);
        // A missing image is cached as null, so it is not looked up again. A found one is
        // converted to RGB32 to match the canvases it is drawn on.
        it = cache.emplace(key, image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32)).first;
    }
    return it->second;
}

QIcon programIcon() { return ulvo::ui::programIcon(QStringLiteral("wlumora-tray"), QStringLiteral("wlumora")); }

QFont panelFont(bool japanese) {
    QFont font;
    if (japanese) {
        font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
        font.setPixelSize(12);
    } else {
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        font.setPixelSize(10);
    }
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace wlumora
