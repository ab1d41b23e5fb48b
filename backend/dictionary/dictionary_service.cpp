/*
 * Keeps one service per absolute database file in the process and opens that file lazily on the
 * worker thread, filling it when empty from the sample data or the kept imports. database() opens
 * the file through openFilled; a damage error sets the file aside and fills a new one in its
 * place. Procedures run on the main connection, while table queries read through a second
 * connection from lists(), opened only after database() has opened and filled the file. Both
 * connections are opened and closed on the worker.
 */
#include "backend/dictionary/dictionary_service.h"

#include "backend/damaged_files.h"
#include "backend/dictionary/dictionary_import.h"
#include "backend/file_lock.h"
#include "engine/data_directory.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace backend::dictionary {

// A variable that is set but empty falls back to the install cache path.
QString versesFilePath()
{
    const QString configured = qEnvironmentVariable("LUMIVAR_QURAN_JSON");
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/var/cache/lumivar/npm/node_modules/quran-json/dist/quran_ru.json");
}

std::shared_ptr<DictionaryService> DictionaryService::open(const QString &path)
{
    // The key is the absolute path, so "a.db" and the same file named inside the data directory
    // share one service.
    const QString absolute = QFileInfo(path).isAbsolute() ? path : QDir(engine::dataDirectory()).filePath(path);
    const QString key = QFileInfo(absolute).absoluteFilePath();
    static QMutex mutex;
    // Weak pointers let a service die with its last owner; a dead entry locks to null and is
    // replaced here.
    static QHash<QString, std::weak_ptr<DictionaryService>> services;
    QMutexLocker lock(&mutex);
    if (auto existing = services.value(key).lock())
        return existing;
    auto service = std::make_shared<DictionaryService>(key);
    services.insert(key, service);
    return service;
}

DictionaryService::DictionaryService(QString absolutePath)
    : m_path(std::move(absolutePath))
{
}

DictionaryService::~DictionaryService()
{
    // The connection belongs to the worker thread: close it there.
    m_worker.runBlocking([this] {
        m_lists.reset();
        m_db.reset();
    });
}

DictionaryDatabase &DictionaryService::database()
{
    // Errors other than damage propagate and leave m_db null, so the next call tries to open
    // again.
    if (!m_db) {
        try {
            m_db = openFilled();
        } catch (const DictionaryError &error) {
            if (!isDamaged(error))
                throw;
            replaceDamaged();
        }
    }
    return *m_db;
}

DictionaryDatabase &DictionaryService::lists()
{
    if (!m_lists)
        m_lists = std::make_unique<DictionaryDatabase>(m_path, DictionaryDatabase::Reading::Lists);
    return *m_lists;
}

std::unique_ptr<DictionaryDatabase> DictionaryService::openFilled(QString *filledFrom)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    auto db = std::make_unique<DictionaryDatabase>(m_path);
    // A filled database is returned without taking the lock.
    if (!db->isEmpty())
        return db;
    // An import tool beside the program may be filling the same file: whoever comes
    // second finds it filled (a large import may take minutes).
    const FileLock filling(FileLock::lockPathOf(m_path), 10 * 60 * 1000);
    if (!filling.held())
        throw DictionaryError(filling.problem().toStdString());
    // Checked again under the lock: another process may have filled the file while this one
    // waited.
    if (db->isEmpty()) {
        const QString from = fillDictionary(*db, m_path);
        if (filledFrom)
            *filledFrom = from;
    }
    return db;
}

bool DictionaryService::isDamaged(const DictionaryError &error) const
{
    // Both the message and a check of the file itself must point to damage.
    return mentionsDamage(QString::fromUtf8(error.what())) && isDamagedDatabase(m_path);
}

void DictionaryService::replaceDamaged()
{
    // Both connections are released before setAside moves the file.
    m_lists.reset(); // both let go of the damaged file
    m_db.reset();
    const QString keptAs = setAside(m_path);
    QString filledFrom;
    m_db = openFilled(&filledFrom);
    reportSetAside(kDictionaryStore, m_path, keptAs, filledFrom);
}

QCoro::Task<QVariantList> DictionaryService::select(TableQuery query)
{
    QCoro::Task<RowSet> reading = selectRows(std::move(query));
    co_return (co_await std::move(reading)).toMaps();
}

QCoro::Task<QVariantList> DictionaryService::call(QString procedure, QVariantMap arguments)
{
    QCoro::Task<RowSet> calling = callRows(std::move(procedure), std::move(arguments));
    co_return (co_await std::move(calling)).toMaps();
}

QCoro::Task<RowSet> DictionaryService::selectRows(TableQuery query)
{
    // The file is opened (and filled) through database() first.
    auto job = [this, query = std::move(query)](DictionaryDatabase &) { return lists().selectRows(query); };
    return withDatabase(std::move(job));
}

QCoro::Task<RowSet> DictionaryService::callRows(QString procedure, QVariantMap arguments)
{
    auto job = [procedure = std::move(procedure), arguments = std::move(arguments)](DictionaryDatabase &db) {
        return db.callRows(procedure, arguments);
    };
    return withDatabase(std::move(job));
}

} // namespace backend::dictionary
