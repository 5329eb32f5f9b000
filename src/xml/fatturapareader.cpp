#include "xml/fatturapareader.h"

namespace fatturapa {
ReadOutcome readFatturaPA(const QByteArray&) {
    return {std::nullopt, QStringLiteral("lettura non ancora disponibile")};
}
} // namespace fatturapa
