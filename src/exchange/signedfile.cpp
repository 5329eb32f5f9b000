/*
 * Takes the file out of a signed received envelope and reports on its signature. open calls
 * openOne, which reads the bytes as a DER CMS structure, or failing that as base64 decoded by
 * fromBase64, requires the signedData type, names the signer from the first embedded certificate,
 * and checks the signature without following the certificate chain. When the check fails, the
 * embedded content is still taken, with the reason left in problem. open then repeats this on the
 * content while it still starts as a DER sequence. Every OpenSSL object is held in an Owned
 * pointer, so it is freed on each early return.
 */
#include "exchange/signedfile.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <QRegularExpression>
#include <memory>

namespace signedfile {

namespace {

// Gives unique_ptr one deleter that calls the matching OpenSSL free function for each of the three
// types used here.
struct Free {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// Drains the OpenSSL error queue, oldest first, into one "; "-joined text, which is empty when the
// queue is empty; each message is cut to 255 characters by ERR_error_string_n.
QString opensslErrors() {
    QStringList texts;
    char buffer[256];
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, buffer, sizeof buffer);
        texts << QString::fromLatin1(buffer);
    }
    return texts.join(QStringLiteral("; "));
}

// Returns null when the bytes are not a DER CMS structure. The memory BIO reads der's buffer
// without copying it, which holds because parsing ends before the function returns.
Owned<CMS_ContentInfo> readDer(const QByteArray& der) {
    Owned<BIO> in(BIO_new_mem_buf(der.constData(), int(der.size())));
    return Owned<CMS_ContentInfo>(d2i_CMS_bio(in.get(), nullptr));
}

// Base64, with or without PEM armour lines, in any line length.
QByteArray fromBase64(const QByteArray& bytes) {
    // Armour lines such as "-----BEGIN PKCS7-----" are dropped, and the remaining lines are
    // trimmed and joined, so CRLF endings and any line length give one unbroken text.
    QByteArray text;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().startsWith("-----"))
            text += line.trimmed();
    // A space inside a line fails this match, so the result is empty, which openOne treats as "not
    // base64".
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9+/=]+$"));
    if (text.isEmpty() || !alphabet.match(QString::fromLatin1(text)).hasMatch())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// Uses the common name when there is one; otherwise it uses the whole subject in OpenSSL's
// one-line form.
QString subjectOf(X509* certificate) {
    X509_NAME* name = X509_get_subject_name(certificate);
    char buffer[512] = {};
    if (X509_NAME_get_text_by_NID(name, NID_commonName, buffer, sizeof buffer) > 0)
        return QString::fromUtf8(buffer);
    char* line = X509_NAME_oneline(name, nullptr, 0);
    const QString text = line ? QString::fromUtf8(line) : QString();
    OPENSSL_free(line);
    return text;
}

Opened openOne(const QByteArray& bytes) {
    // Clears earlier errors from the queue so they do not show up in the problem text built below.
    ERR_clear_error();
    Owned<CMS_ContentInfo> cms = readDer(bytes);
    if (!cms) {
        const QByteArray der = fromBase64(bytes);
        if (!der.isEmpty())
            cms = readDer(der);
    }
    Opened out;
    if (!cms) {
        ERR_clear_error();
        out.error = QStringLiteral("busta di firma illeggibile: non è una busta CMS/PKCS#7 (né DER né base64)");
        return out;
    }
    // A well-formed envelope of another type, for example envelopedData, is refused here.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        out.error = QStringLiteral("busta di firma illeggibile: la busta non è di tipo firmato (signedData)");
        return out;
    }
    // CMS_get1_certs returns a new stack that holds its own references, so pop_free is needed;
    // only the first certificate gives the signer.
    if (STACK_OF(X509)* certificates = CMS_get1_certs(cms.get())) {
        if (sk_X509_num(certificates) > 0)
            out.signer = subjectOf(sk_X509_value(certificates, 0));
        sk_X509_pop_free(certificates, X509_free);
    }
    // The signature over the content; the chain of the signer's certificate is
    // not followed, there being no authority list on this machine to follow it to.
    Owned<X509_STORE> store(X509_STORE_new());
    Owned<BIO> content(BIO_new(BIO_s_mem()));
    // CMS_NO_SIGNER_CERT_VERIFY means the empty store is enough. CMS_BINARY keeps the content byte
    // for byte, with no MIME line-end changes that would alter the invoice. A return of 1 means
    // the signature matched.
    if (CMS_verify(cms.get(), nullptr, store.get(), nullptr, content.get(), CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1) {
        char* data = nullptr;
        // The pointer points into the BIO's own buffer, so QByteArray copies it before the BIO is
        // freed.
        const long size = BIO_get_mem_data(content.get(), &data);
        out.content = QByteArray(data, int(size));
        out.verified = true;
        return out;
    }
    // verified stays false; the invoice is still handed back from the embedded octet string.
    out.problem = QStringLiteral("la firma non corrisponde al contenuto o non è leggibile (%1)").arg(opensslErrors());
    ASN1_OCTET_STRING** inside = CMS_get0_content(cms.get());
    // A detached signature carries no content, so there is nothing to hand back.
    if (!inside || !*inside) {
        out.error = QStringLiteral("busta di firma illeggibile: il file firmato non contiene la fattura (firma separata)");
        return out;
    }
    out.content = QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*inside)), ASN1_STRING_length(*inside));
    return out;
}

// 0x30 is the DER tag of a SEQUENCE, the tag that every CMS ContentInfo begins with.
bool startsAsDer(const QByteArray& bytes) {
    return !bytes.isEmpty() && static_cast<unsigned char>(bytes.at(0)) == 0x30;
}

} // namespace

// Base64 envelopes start "MII" (a long DER sequence) or with PEM armour.
bool looksSigned(const QString& fileName, const QByteArray& bytes) {
    // The first 16 bytes are trimmed, so whitespace before "MII" or the armour does not hide it.
    const QByteArray start = bytes.left(16).trimmed();
    return fileName.endsWith(QStringLiteral(".p7m"), Qt::CaseInsensitive) || startsAsDer(bytes) ||
           start.startsWith("MII") || start.startsWith("-----BEGIN");
}

Opened open(const QByteArray& bytes) {
    Opened out = openOne(bytes);
    // Files signed twice carry an envelope inside the envelope.
    for (int depth = 0; depth < 3 && out.error.isEmpty() && startsAsDer(out.content); ++depth) {
        Opened inner = openOne(out.content);
        if (!inner.error.isEmpty())
            break;
        if (!inner.verified && out.problem.isEmpty())
            out.problem = inner.problem;
        out.verified = out.verified && inner.verified;
        out.content = inner.content;
    }
    return out;
}

} // namespace signedfile
