/*
 * Places a chosen invoice file in the company's "ricevute" folder. A file already there is
 * accepted when it is the same file or has identical bytes, and refused otherwise. A new file is
 * copied under a temporary name and then renamed.
 */
#include "purchases/inbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace inbox {

namespace {
bool sameContent(const QString& a, const QString& b) {
    QFile first(a), second(b);
    // Sizes are compared first, which is cheap; a file that cannot be opened counts as different.
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        // Reads 64 KiB at a time; because the sizes are equal, each read of the second file asks
        // for the same length.
        const QByteArray chunk = first.read(1 << 16);
        if (chunk != second.read(chunk.size()))
            return false;
    }
    return true;
}
} // namespace

QString folder(const QString& companyFolder) {
    return QDir(companyFolder).filePath(QStringLiteral("ricevute"));
}

QString place(const QString& sourcePath, const QString& companyFolder) {
    const QString dir = folder(companyFolder);
    const QString name = QFileInfo(sourcePath).fileName();
    if (!QDir().mkpath(dir))
        return QStringLiteral("Impossibile creare la cartella delle fatture ricevute %1").arg(QDir::toNativeSeparators(dir));
    const QString target = QDir(dir).filePath(name);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists()) {
        // The canonical match covers a file chosen from inside the inbox itself.
        if (targetInfo.canonicalFilePath() == QFileInfo(sourcePath).canonicalFilePath() || sameContent(sourcePath, target))
            return {};
        return QStringLiteral("Nella cartella %1 c'è già un file diverso di nome %2: rinominare il file scelto e riprovare")
            .arg(QDir::toNativeSeparators(dir), name);
    }
    // Copied under a passing name and renamed when whole, so the service never
    // reads half a file.
    const QString partial = QDir(dir).filePath(QStringLiteral(".") + name + QStringLiteral(".parziale"));
    // A leftover partial file from an earlier failed copy is removed first, because QFile::copy
    // does not overwrite an existing file.
    QFile::remove(partial);
    if (!QFile::copy(sourcePath, partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QStringLiteral("Impossibile copiare %1 nella cartella %2").arg(name, QDir::toNativeSeparators(dir));
    }
    return {};
}

} // namespace inbox
