#pragma once

#include <QString>

class QWidget;
class TDiz;

// Hands written files to the local web service's sending pages. An invoice the
// exchange system would refuse is not handed over: its findings are shown.
namespace dispatch {
// "Invio a SDI" (private-sector page) and "Invio P.A." (public-administration page).
void sendCurrent(TDiz& diz, QWidget* owner, bool publicAdministration, const QString& registerCode);
// "Invio Fatture al SDI": every unsent invoice to the private-sector page; the
// refused ones are named together at the end, the others go.
void sendUnsent(TDiz& diz, QWidget* owner, const QString& registerCode);
} // namespace dispatch
