/*
 * Checks XML bytes against the FatturaPA schema, which is stored as Qt resources. `validate()`
 * holds one mutex for its whole run. It installs a loader that serves only the signature schema
 * and an error collector, loads the schema, parses the file and validates it, then restores the
 * global libxml2 handlers. The compiled schema, or the reason it could not be built, is kept for
 * the life of the process, so a failed load is not retried.
 */
#include "exchange/schemacheck.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <QFile>
#include <QMutex>

namespace schemacheck {

namespace {

const char* const kMainSchema = "Schema_del_file_xml_FatturaPA_v1.2.2.xsd";
const char* const kSignatureSchema = "xmldsig-core-schema.xsd";

// Two static caches are kept; any name other than the main schema's is served from the signature
// cache. An empty cache means nothing has been read yet, so a resource that failed to open is
// tried again on the next call.
const QByteArray& resource(const char* name) {
    static QByteArray main, signature;
    QByteArray& bytes = qstrcmp(name, kMainSchema) == 0 ? main : signature;
    if (bytes.isEmpty()) {
        QFile file(QStringLiteral(":/schema/") + QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    return bytes;
}

// Only the signature schema's address is answered, from the copy inside the
// program; every other address (a DTD, an entity, anything on the network) is
// refused.
xmlParserInputPtr loader(const char* url, const char*, xmlParserCtxtPtr context) {
    // Returning null makes libxml2 treat the load as failed, so only an address ending in the
    // signature schema's name is answered.
    if (!url || !QByteArray(url).endsWith(kSignatureSchema))
        return nullptr;
    const QByteArray& bytes = resource(kSignatureSchema);
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes.constData(), int(bytes.size()), XML_CHAR_ENCODING_NONE);
    return buffer ? xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
}

// Each message is prefixed with "riga N:" only when libxml2 reports a line number.
void collect(void* sink, xmlErrorPtr error) {
    if (!error || !error->message)
        return;
    QString message = QString::fromUtf8(error->message).trimmed();
    auto* out = static_cast<QStringList*>(sink);
    out->append(error->line > 0 ? QStringLiteral("riga %1: %2").arg(error->line).arg(message) : message);
}

// The mutex guards the libxml2 handlers, which are process-wide, together with `schema` and
// `schemaProblem`, which are shared by every call.
QMutex mutex;
xmlSchemaPtr schema = nullptr;
QString schemaProblem;

void loadSchema() {
    // A non-empty `schemaProblem` means an earlier load failed; that failure stands for every
    // later call.
    if (schema || !schemaProblem.isEmpty())
        return;
    const QByteArray& bytes = resource(kMainSchema);
    if (bytes.isEmpty() || resource(kSignatureSchema).isEmpty()) {
        schemaProblem = QStringLiteral("schema FatturaPA non disponibile nel programma");
        return;
    }
    QStringList errors;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(bytes.constData(), int(bytes.size()));
    xmlSchemaSetParserStructuredErrors(parser, collect, &errors);
    schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema)
        schemaProblem = QStringLiteral("schema FatturaPA non caricabile: ") + errors.join(QStringLiteral("; "));
}

} // namespace

QStringList validate(const QByteArray& xml) {
    QMutexLocker lock(&mutex);
    xmlInitParser();
    const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
    // The loader and the error collector must be installed before `loadSchema()`, so that the
    // schema's import of the signature schema resolves through `loader` and its errors reach
    // `errors`.
    xmlSetExternalEntityLoader(loader);
    QStringList errors;
    xmlSetStructuredErrorFunc(&errors, collect);
    loadSchema();
    if (!schema) {
        // Both global handlers are put back on every return, so that other libxml2 users in the
        // process are not left with this call's loader or a pointer to a destroyed list.
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetExternalEntityLoader(previous);
        return QStringList{schemaProblem} + errors;
    }
    // Entities are left as references (no XML_PARSE_NOENT), no DTD is loaded and
    // the network is off, so the file cannot make the check read anything else.
    xmlDocPtr document = xmlReadMemory(xml.constData(), int(xml.size()), "fattura.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOWARNING);
    if (!document) {
        // The generic message is added only when libxml2 reported nothing itself.
        if (errors.isEmpty())
            errors << QStringLiteral("il file non è XML ben formato");
    } else {
        xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(validation, collect, &errors);
        const int result = xmlSchemaValidateDoc(validation, document);
        // A non-zero result with no collected message still gives the page one reason, so an empty
        // list keeps meaning "valid".
        if (result != 0 && errors.isEmpty())
            errors << QStringLiteral("il file non rispetta lo schema FatturaPA");
        xmlSchemaFreeValidCtxt(validation);
        xmlFreeDoc(document);
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetExternalEntityLoader(previous);
    return errors;
}

} // namespace schemacheck
