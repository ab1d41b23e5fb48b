/*
 * Writes an expression and a proverb of the day into two documents of `kDailyCollection`, each
 * picked from a dictionary table by the date. `dailyRowIndex` maps a date to a row position,
 * `rowOfDay` fetches that row, and `expressionDocument` and `proverbDocument` shape it into a
 * document. `writeDailyNotifications` commits only when either stored document lacks today's date.
 * `DailyNotificationsWriter` runs this at start and just after each midnight, counting running
 * writes in `m_writing` so it can emit idle and let `waitUntilWritten` block at quit.
 * `startDailyNotifications` makes one writer per process, owned by the application.
 */
#include "backend/messaging/daily_notifications.h"

#include "backend/dictionary/dictionary_service.h"
#include "backend/documents/document_store.h"
#include "engine/task_helpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QDebug>
#include <QPointer>

#include <numeric>

namespace backend::messaging {

using documents::Caller;

namespace {

// The dictionary file the app's environment names for the embedded database.
const QString kDictionaryFile = QStringLiteral("dictionary.sqlite");
// With a step coprime to the row count, n·step mod count reaches every row exactly once as n runs
// over 0…count−1.
constexpr qint64 kStep = 7919; // a prime: days walk the table in a scattered order

QString dateText(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

struct Rows {
    std::optional<QVariantMap> expression;
    std::optional<QVariantMap> proverb;
};

// No value when the table has no rows or the select returns nothing. The range from index to index
// over rows ordered by id picks the row at that position.
std::optional<QVariantMap> rowOfDay(dictionary::DictionaryDatabase &db, const QString &table, const QDate &day)
{
    const qint64 count = db.rowCount(table);
    if (count <= 0)
        return std::nullopt;
    const qint64 index = dailyRowIndex(day, count);
    dictionary::TableQuery query;
    query.table = table;
    query.orders.push_back({QStringLiteral("id"), true, false});
    query.range = std::make_pair(index, index);
    const QVariantList rows = db.select(query);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toMap();
}

QVariant orNull(const QVariantMap &row, const QString &key)
{
    // A missing column yields a null QVariant, so every listed key is still inserted into the
    // document.
    const QVariant v = row.value(key);
    return v.isValid() ? v : QVariant();
}

} // namespace

// For example, with count 10 and Julian day 2460003: gcd(7919, 10) is 1, n is 3, and 3·7919 =
// 23757, so the index is 7. Each following day moves the index on by 7919 mod 10. When count
// shares a factor with 7919, the step falls back to 1 and days go through the rows in order.
// Because n stays below count, the product does not overflow for any realistic row count.
qint64 dailyRowIndex(const QDate &day, qint64 count)
{
    if (count <= 1)
        return 0;
    const qint64 step = std::gcd(kStep, count) == 1 ? kStep : 1;
    const qint64 n = day.toJulianDay() % count;
    return (n * step) % count;
}

QVariantMap expressionDocument(const QVariantMap &row, const QDate &day)
{
    QVariantMap doc;
    for (const char *key : {"word", "translation", "translation2", "translation3", "translation_en", "translation_en2",
                            "translation_en3", "translation_fr", "translation_fr2", "translation_fr3", "example", "example2",
                            "example3", "synonym", "antonym", "translation4", "example4"})
        doc.insert(QLatin1String(key), orNull(row, QLatin1String(key)));
    // The id is stored as a 64-bit integer whatever type the row held.
    doc.insert(QStringLiteral("id"), row.value(QStringLiteral("id")).toLongLong());
    doc.insert(QStringLiteral("date"), dateText(day));
    return doc;
}

QVariantMap proverbDocument(const QVariantMap &row, const QDate &day)
{
    // The row's "kic" column becomes the title and "translation_ru" becomes the content.
    return {{QStringLiteral("id"), row.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("title"), orNull(row, QStringLiteral("kic"))},
            {QStringLiteral("content"), orNull(row, QStringLiteral("translation_ru"))},
            {QStringLiteral("translation_en"), orNull(row, QStringLiteral("translation_en"))},
            {QStringLiteral("translation_fr"), orNull(row, QStringLiteral("translation_fr"))},
            {QStringLiteral("date"), dateText(day)}};
}

QCoro::Task<bool> writeDailyNotifications(documents::DocumentStore *store, std::shared_ptr<dictionary::DictionaryService> dictionary,
                                          QDate day)
{
    const QString expressionPath = kDailyCollection + QStringLiteral("/expression");
    const QString proverbPath = kDailyCollection + QStringLiteral("/proverb");
    QCoro::Task<documents::DocumentSnapshot> readingExpression = store->get(expressionPath, Caller::server());
    const documents::DocumentSnapshot currentExpression = co_await std::move(readingExpression);
    QCoro::Task<documents::DocumentSnapshot> readingProverb = store->get(proverbPath, Caller::server());
    const documents::DocumentSnapshot currentProverb = co_await std::move(readingProverb);
    const QString today = dateText(day);
    // Skips only when both documents already carry today's date; if either is stale, both are
    // picked and written again.
    if (currentExpression.data.value(QStringLiteral("date")).toString() == today
        && currentProverb.data.value(QStringLiteral("date")).toString() == today)
        co_return false;

    // Runs inside `withDatabase` and captures the day by value, so it does not depend on this
    // frame.
    auto pick = [day](dictionary::DictionaryDatabase &db) {
        return Rows{rowOfDay(db, QStringLiteral("orlevant_alarsh"), day), rowOfDay(db, QStringLiteral("kicanash"), day)};
    };
    QCoro::Task<Rows> picking = dictionary->withDatabase(std::move(pick));
    const Rows rows = co_await std::move(picking);
    QList<documents::Write> writes;
    if (rows.expression)
        writes << documents::Write::set(expressionPath, expressionDocument(*rows.expression, day));
    if (rows.proverb)
        writes << documents::Write::set(proverbPath, proverbDocument(*rows.proverb, day));
    // Returns true only when a commit happened, which is not the case when both tables are empty.
    if (writes.isEmpty())
        co_return false;
    QCoro::Task<> committing = store->commit(std::move(writes), Caller::server());
    co_await std::move(committing);
    co_return true;
}

DailyNotificationsWriter::DailyNotificationsWriter(documents::DocumentStore *store,
                                                   std::shared_ptr<dictionary::DictionaryService> dictionary, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_dictionary(std::move(dictionary))
{
    // The timer fires once; each firing calls `scheduleNextDay`, which arms it for the following
    // night.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        runFor(QDate::currentDate());
        scheduleNextDay();
    });
}

void DailyNotificationsWriter::start()
{
    runFor(QDate::currentDate());
    scheduleNextDay();
}

void DailyNotificationsWriter::scheduleNextDay()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Aims one second past the next midnight. `qBound` keeps the wait between 1 s and 24 h: at
    // 23:59:59.500 it gives 1500 ms, and a clock change cannot produce a zero, negative or
    // over-long timeout.
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    m_midnight.start(int(qBound<qint64>(1000, now.msecsTo(next), 24LL * 3600 * 1000)));
}

// Static and given a `QPointer`, because the writer may be destroyed while the write is awaited.
// In that case neither the count nor the signals are touched. `written` is emitted only when the
// write ends without throwing.
QCoro::Task<> DailyNotificationsWriter::writeAndTell(QPointer<DailyNotificationsWriter> writer, documents::DocumentStore *store,
                                                     std::shared_ptr<dictionary::DictionaryService> dictionary, QDate day)
{
    // The count goes down however the writing ends.
    struct Done {
        QPointer<DailyNotificationsWriter> writer;
        ~Done()
        {
            if (writer && --writer->m_writing == 0)
                Q_EMIT writer->idle();
        }
    } done{writer};
    QCoro::Task<bool> writing = writeDailyNotifications(store, std::move(dictionary), day);
    co_await std::move(writing);
    if (writer)
        Q_EMIT writer->written(day);
}

void DailyNotificationsWriter::runFor(QDate day)
{
    // Counted before the coroutine starts, so `isWriting` already holds when the call returns, and
    // the count cannot drop below zero even if the write finishes at once.
    ++m_writing;
    engine::startDetached(writeAndTell(this, m_store, m_dictionary, day), QStringLiteral("daily notifications"));
}

void DailyNotificationsWriter::waitUntilWritten(std::chrono::milliseconds limit)
{
    if (!isWriting())
        return;
    // A local event loop that returns on idle or when the limit passes, whichever comes first.
    QEventLoop loop;
    connect(this, &DailyNotificationsWriter::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
}

void startDailyNotifications()
{
    static DailyNotificationsWriter *writer = [] {
        // The application's own, so that it goes with it, and the dictionary it holds too.
        QCoreApplication *app = QCoreApplication::instance();
        // The writer holds the dictionary service's shared pointer, and its QObject parent is the
        // application.
        auto *w = new DailyNotificationsWriter(&documents::DocumentStore::shared(), dictionary::DictionaryService::open(kDictionaryFile), app);
        // A first start fills the dictionary while writing: the program ends after that.
        if (app)
            QObject::connect(app, &QCoreApplication::aboutToQuit, w, [w] { w->waitUntilWritten(std::chrono::seconds(30)); });
        w->start();
        return w;
    }();
    // The static initialiser runs once, so later calls neither make nor start a second writer.
    Q_UNUSED(writer);
}

} // namespace backend::messaging
