#pragma once

class QCoreApplication;

// Loads Qt's own Italian texts (standard buttons, print preview, file dialogs)
// from the system's Qt translations; false when they are not installed.
bool installItalianTranslations(QCoreApplication& app);
