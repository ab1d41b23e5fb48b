// The embedded dictionary database as a service: its SQLite work runs on its own
// worker thread and results come back as tasks. A new database is filled with the
// shipped sample dictionaries (and the verses, when their file is installed).
#pragma once

#include "backend/dictionary/dictionary_database.h"
#include "backend/worker.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace backend::dictionary {

class DictionaryService {
public:
    // One service per database file in this process; a relative path lies in the data
    // directory.
    static std::shared_ptr<DictionaryService> open(const QString &path);

    explicit DictionaryService(QString absolutePath);
    ~DictionaryService();

    const QString &path() const { return m_path; }

    QCoro::Task<QVariantList> select(TableQuery query);
    QCoro::Task<QVariantList> call(QString procedure, QVariantMap arguments);
    // The same rows as one table: no map per row is made on the worker or freed by the caller.
    QCoro::Task<RowSet> selectRows(TableQuery query);
    QCoro::Task<RowSet> callRows(QString procedure, QVariantMap arguments);

    // Runs the job on the worker with the open database (opened and filled on first use).
    // A database found damaged is set aside, made anew from the sample data or the last
    // import (the user is told), and the job runs once more on it.
    template<typename F>
    auto withDatabase(F job) -> QCoro::Task<std::invoke_result_t<F, DictionaryDatabase &>>
    {
        auto onDatabase = [this, job = std::move(job)]() mutable {
            try {
                return job(database());
            } catch (const DictionaryError &error) {
                if (!isDamaged(error))
                    throw;
                replaceDamaged();
            }
            return job(database());
        };
        return m_worker.run(std::move(onDatabase));
    }

private:
    DictionaryDatabase &database();
    // The connection table queries (the lists' pages) read through, opened on first use
    // over the file database() opened.
    DictionaryDatabase &lists();
    // A database over the file, filled when empty; `filledFrom` says from what.
    std::unique_ptr<DictionaryDatabase> openFilled(QString *filledFrom = nullptr);
    bool isDamaged(const DictionaryError &error) const;
    void replaceDamaged();

    QString m_path;
    std::unique_ptr<DictionaryDatabase> m_db; // touched on the worker only
    std::unique_ptr<DictionaryDatabase> m_lists; // likewise
    // The word search sends its look-ups one after another, each as soon as the one before
    // answered.
    Worker m_worker{Worker::Idle::WatchBriefly};
};

// Where the verse file is looked for: "LUMIVAR_QURAN_JSON", else the install cache.
QString versesFilePath();

} // namespace backend::dictionary
