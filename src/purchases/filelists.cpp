/*
 * Three list controls are chained by signals. DriveComboBox emits a drive root when one is
 * activated, DirectoryListBox rebuilds itself for a folder and emits that folder, and FileListBox
 * refills from the folder and emits the chosen file name, or its mask when none is chosen. Each
 * refill ends with exactly one emission, so a wired edit always matches the list.
 */
#include "purchases/filelists.h"

#include <QDir>
#include <QFileInfo>

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
    // The item text uses native separators; the item data keeps the Qt-form path that matching and
    // driveChanged use.
    for (const QFileInfo& drive : QDir::drives())
        addItem(QDir::toNativeSeparators(drive.absoluteFilePath()), drive.absoluteFilePath());
    // It starts on the drive of the current folder, where the folder list starts too.
    const QString here = QDir::currentPath();
    // The loop does not stop at the first match, so the last drive that prefixes the current path
    // is selected; for example "C:/work" matches "C:/".
    for (int i = 0; i < count(); ++i)
        if (here.startsWith(itemData(i).toString(), Qt::CaseInsensitive))
            setCurrentIndex(i);
    connect(this, &QComboBox::activated, this, [this] { Q_EMIT driveChanged(drive()); });
}

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        setDirectory(item->data(Qt::UserRole).toString());
    });
}

void DirectoryListBox::setDirectory(const QString& path) {
    const QDir dir(path);
    // A missing folder is ignored, leaving the list and m_directory unchanged and emitting
    // nothing.
    if (!dir.exists())
        return;
    m_directory = dir.absolutePath();
    clear();
    // The chain from the root, indented by depth, with the open folder last.
    QStringList chain;
    // Walks up until it reaches the root or cdUp fails; for example "C:/a/b" gives C:/, C:/a and
    // C:/a/b at indents 0, 2 and 4, and its subfolders at indent 6.
    for (QDir up = dir; ; ) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& folder : std::as_const(chain)) {
        const QString name = QDir(folder).isRoot() ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, folder);
        ++depth;
    }
    // The open folder, the last item in the chain, becomes the current row.
    setCurrentRow(count() - 1);
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subfolders) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + sub, this);
        item->setData(Qt::UserRole, dir.absoluteFilePath(sub));
    }
    Q_EMIT directoryChanged(m_directory);
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Q_EMIT fileNameChanged(fileName()); });
}

void FileListBox::setMask(const QString& mask) {
    m_mask = mask;
    refill();
}

void FileListBox::setAlsoListed(const QStringList& patterns) {
    m_alsoListed = patterns;
    refill();
}

void FileListBox::setDirectory(const QString& path) {
    m_directory = path;
    refill();
}

QString FileListBox::fileName() const {
    const QListWidgetItem* item = currentItem();
    // A current item counts only while it is also selected.
    return item && item->isSelected() ? item->text() : m_mask;
}

void FileListBox::refill() {
    {
        // Blocking signals keeps clear() and setCurrentRow() from emitting once per step over a
        // half-filled list; the single emission comes after the block ends.
        const QSignalBlocker block(this);
        clear();
        if (!m_directory.isEmpty()) {
            // The mask matches as the file system of the workstation does, in any letter case.
            const QStringList files = QDir(m_directory).entryList(QStringList{m_mask} + m_alsoListed, QDir::Files | QDir::Hidden,
                                                                   QDir::Name | QDir::IgnoreCase);
            addItems(files);
        }
        // No file is preselected, so the emitted name falls back to the mask.
        setCurrentRow(-1);
    }
    Q_EMIT fileNameChanged(fileName());
}
