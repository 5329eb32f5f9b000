#pragma once

#include <QString>

// Hands a web address to the default browser and returns at once. A browser that
// cannot be started is told to the user with the address, so that the page can
// still be opened by hand. Tests install their own to read the addresses.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QString& address) = 0;
};

// Opens addresses through a helper program (xdg-open, from xdg-utils): a helper
// that is missing, cannot start or ends with an error is reported in a message
// box that shows the address. The report of a failing helper comes when it ends,
// after open() returned.
class ProcessUrlOpener : public UrlOpener {
public:
    explicit ProcessUrlOpener(QString program = QStringLiteral("xdg-open"));
    void open(const QString& address) override;

private:
    QString m_program;
};

// The message shown when a page could not be opened.
QString unopenedMessage(const QString& address, const QString& reason);

UrlOpener& urlOpener();
void setUrlOpener(UrlOpener* replacement);
