#pragma once

#include <QString>

class Dataset;

// The registry and article searches re-run a statement on a shared dataset at
// every keystroke.
namespace search {

// "%text%" for a bound LIKE value: a quote cannot change the statement, and a
// backslash is doubled so that it is searched for rather than taken as the
// pattern's escape. "%" and "_" keep their wildcard meaning.
QString likePattern(const QString& text);

// Closing the dataset for a new search would drop a row still being typed: a
// changed row is stored first, an untouched new row is let go.
void settlePending(Dataset& dataset);

} // namespace search
