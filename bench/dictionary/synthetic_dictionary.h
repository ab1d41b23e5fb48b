// Synthetic dictionaries for the benchmarks: Chechen-like headwords made of syllables,
// Russian-like translations (HTML in the first dictionary), the same seed every run.
#pragma once

#include <QString>
#include <QStringList>

namespace bench {

struct SyntheticDictionary {
    QString path;
    QStringList headwords;   // of the second dictionary, for picking terms
    QStringList translationWords;
};

// The folder the benchmarks keep their synthetic databases in (made when missing).
QString benchFolder();

// Builds (or reuses, when already built) a database with `entries` rows per source.
SyntheticDictionary syntheticDictionary(const QString &folder, int entries);

} // namespace bench
