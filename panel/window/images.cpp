#include "panel/window/images.h"

#include <QHash>
#include <QPixmap>

#include "ui/program_images.h"

namespace wlumora {

const QImage& bitmap(int number) {
    static QHash<int, QImage> cache;
    auto it = cache.find(number);
    if (it == cache.end()) {
        const QImage image = ulvo::ui::programImage(QStringLiteral("wlumora-panel"), number);
        it = cache.insert(number, image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32));
    }
    return *it;
}

QIcon programIcon() {
    return QIcon(QPixmap::fromImage(ulvo::ui::programImage(QStringLiteral("wlumora-tray"), QStringLiteral("wlumora"))));
}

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
