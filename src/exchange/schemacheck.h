#pragma once

#include <QByteArray>
#include <QStringList>

// Validation against the official FatturaPA 1.2.2 schema, which travels inside
// the program; the XML-signature schema it imports is served from there too,
// and nothing else is ever loaded: no network, no external entity.
namespace schemacheck {

// The schema's complaints, "riga N: message" each; empty when the file is valid.
// A file that is not well-formed XML gives its parse errors.
QStringList validate(const QByteArray& xml);

} // namespace schemacheck
