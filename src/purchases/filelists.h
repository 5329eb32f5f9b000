#pragma once

#include <QComboBox>
#include <QListWidget>

// The three wired browsing controls of a file choice: a drive selector, the
// folder list and the file list with a mask. Choosing a drive refills the
// folder list; choosing a folder refills the file list.

class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);
    QString drive() const { return currentData().toString(); }

Q_SIGNALS:
    void driveChanged(const QString& root);
};

// The folders from the root down to the current one, then its subfolders;
// activating one (double-click or Enter) opens it.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);
    void setDirectory(const QString& path);
    const QString& directory() const { return m_directory; }

Q_SIGNALS:
    void directoryChanged(const QString& path);

private:
    QString m_directory;
};

// The files of one folder that match the mask, by name. The chosen name (without
// folder), or the mask when none is chosen, goes to the edit it is wired to.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);
    void setMask(const QString& mask);
    const QString& mask() const { return m_mask; }
    // Further patterns listed beside the mask, which stays the text shown when
    // no file is chosen.
    void setAlsoListed(const QStringList& patterns);
    void setDirectory(const QString& path);
    const QString& directory() const { return m_directory; }
    QString fileName() const;

Q_SIGNALS:
    void fileNameChanged(const QString& nameOrMask);

private:
    void refill();

    QString m_mask = QStringLiteral("*.*");
    QStringList m_alsoListed;
    QString m_directory;
};
