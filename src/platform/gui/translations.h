#pragma once

class QCoreApplication;

// Loads Qt's own Italian texts (standard buttons, print preview, file dialogs)
// from the system's Qt translations, and makes Italian the default locale of
// Qt's widgets; false when the translations are not installed.
bool installItalianTranslations(QCoreApplication& app);
