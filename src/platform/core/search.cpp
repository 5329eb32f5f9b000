/*
 * Builds bound LIKE patterns for the keystroke searches, and settles a dataset's pending edit
 * before a new search closes it.
 */
#include "platform/core/search.h"

#include "platform/core/dataset.h"

QString search::likePattern(const QString& text) {
    QString pattern = text;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('%') + pattern + QLatin1Char('%');
}

void search::settlePending(Dataset& dataset) {
    if (!dataset.isEditing())
        return;
    if (dataset.isModified())
        dataset.post();
    else
        dataset.cancel();
}
