#pragma once

#include <QByteArray>
#include <QString>

// Signed received files (CAdES, ".p7m"): the signed content taken out of its
// CMS envelope, DER or base64, and whether the signature over it holds. The
// signer's certificate is not checked against any authority: the aim is the
// invoice inside and an honest word about the signature.
namespace signedfile {

struct Opened {
    QByteArray content;  // the enclosed file; empty when error is set
    bool verified = false; // the signature matches the content
    QString signer;      // the signing certificate's subject, when there is one
    QString problem;     // Italian: why the signature does not verify
    QString error;       // Italian: why nothing could be taken out
};

// A name ending in ".p7m" (any case), or bytes that start as a DER or base64 envelope.
bool looksSigned(const QString& fileName, const QByteArray& bytes);

// Takes the content out; an envelope inside an envelope is opened too.
Opened open(const QByteArray& bytes);

} // namespace signedfile
