// A small embedded dictionary written for one test program, and the process's
// dictionary client pointed at it.
#pragma once

#include "backend/dictionary/dictionary_database.h"
#include "backend/dictionary/dictionary_import.h"
#include "packages/supabase/supabase_client.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QVariantMap>

#include <utility>
#include <vector>

inline void useEmbeddedDictionary(const QString &fileName,
                                  const std::vector<std::pair<QString, QVariantMap>> &rows)
{
    const QString path = QDir(testing_support::dataDirectory()).filePath(fileName);
    {
        backend::dictionary::DictionaryDatabase db(path);
        db.begin();
        for (const auto &[table, row] : rows)
            db.insertRow(table, row);
        db.commit();
        db.reindex();
    }
    supabase::SupabaseClient::initialize(QStringLiteral("local:") + path, QStringLiteral("anon"));
}

// The sample dictionary the program ships, written for one test program, as the
// process's dictionary.
inline void useSampleDictionary(const QString &fileName)
{
    const QString path = QDir(testing_support::dataDirectory()).filePath(fileName);
    {
        backend::dictionary::DictionaryDatabase db(path);
        db.begin();
        backend::dictionary::loadSampleDictionaries(db);
        db.commit();
        db.reindex();
    }
    supabase::SupabaseClient::initialize(QStringLiteral("local:") + path, QStringLiteral("anon"));
}
