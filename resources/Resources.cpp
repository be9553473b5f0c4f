/*
 * Builds the resource paths of the program's icons, one compiled-in PNG per drawn size.
 */
#include "resources/Resources.h"

namespace tarvelo {

namespace {

QStringList sizedPaths(const QString& stem, std::initializer_list<int> sizes) {
    QStringList paths;
    for (int size : sizes) {
        // For example, stem "icon113" with size 32 gives ":/resources/icon113-32.png"; the paths
        // keep the order of `sizes`.
        paths.append(QStringLiteral(":/resources/%1-%2.png").arg(stem).arg(size));
    }
    return paths;
}

} // namespace

QStringList programIconPaths() {
    return sizedPaths(QStringLiteral("icon101"), {16, 32, 48, 64, 128, 256});
}

QStringList scriptIconPaths() {
    return sizedPaths(QStringLiteral("icon113"), {16, 32});
}

} // namespace tarvelo
