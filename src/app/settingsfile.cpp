#include "app/settingsfile.h"

#include "platform/core/errors.h"

#include <QFile>
#include <QFileInfo>

std::optional<ConnectionSettings> readConnectionSettings(const QString& path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Impossibile leggere %1: %2").arg(path, file.errorString()));
    // Only the first five lines are read, each up to its end however long it is
    // (what lies beyond 1 MB of one line is skipped), so a huge or binary file costs
    // nothing and a long line never swallows the next. A binary file still gives
    // three lines of text, which the server then refuses.
    constexpr qint64 kLineLimit = 1 << 20;
    QString lines[5];
    for (QString& line : lines) {
        QByteArray bytes;
        while (!file.atEnd()) {
            const QByteArray chunk = file.readLine(64 * 1024);
            if (file.error() != QFileDevice::NoError)
                throw FileError(QStringLiteral("Impossibile leggere %1: %2").arg(path, file.errorString()));
            if (chunk.isEmpty())
                break;
            if (bytes.size() < kLineLimit)
                bytes += chunk.left(kLineLimit - bytes.size());
            if (chunk.endsWith('\n'))
                break;
        }
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        line = QString::fromUtf8(bytes);
    }
    ConnectionSettings settings;
    settings.server = lines[0].left(15);
    settings.database = lines[1].left(10);
    settings.registerCode = lines[2];
    settings.serviceAddress = lines[3].trimmed();
    // A trailing separator would double the one every page path starts with.
    while (settings.serviceAddress.endsWith(QLatin1Char('/')))
        settings.serviceAddress.chop(1);
    if (settings.serviceAddress.isEmpty())
        settings.serviceAddress = kDefaultServiceAddress;
    settings.dropFolder = lines[4].trimmed();
    return settings;
}
