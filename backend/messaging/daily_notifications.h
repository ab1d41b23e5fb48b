// The back end's daily job: the expression and the proverb of the day, written to
// "dailyNotifications/expression" and "dailyNotifications/proverb" from the dictionary's
// own tables. The day chooses them, so they change every day and stay the same all day;
// each document carries its "date" (yyyy-MM-dd), and a day already written is left alone.
#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace backend::documents { class DocumentStore; }
namespace backend::dictionary { class DictionaryService; }

namespace backend::messaging {

inline const QString kDailyCollection = QStringLiteral("dailyNotifications");

// The row (0 to count - 1) a day picks out of `count`: consecutive days pick different
// rows whenever there are two or more.
qint64 dailyRowIndex(const QDate &day, qint64 count);

// The documents of a day as the app reads them. An expression carries "translation"
// (even null); a proverb carries "title" and "content" and no "translation".
QVariantMap expressionDocument(const QVariantMap &row, const QDate &day);
QVariantMap proverbDocument(const QVariantMap &row, const QDate &day);

// Writes the day's two documents unless both are written for that day already; gives
// whether it wrote. A table without rows leaves its document as it is.
QCoro::Task<bool> writeDailyNotifications(documents::DocumentStore *store, std::shared_ptr<dictionary::DictionaryService> dictionary,
                                          QDate day);

// Writes the day's documents at start and again after every local midnight.
class DailyNotificationsWriter : public QObject {
    Q_OBJECT
public:
    DailyNotificationsWriter(documents::DocumentStore *store, std::shared_ptr<dictionary::DictionaryService> dictionary,
                             QObject *parent = nullptr);
    void start();
    // True while a day's documents are being written.
    bool isWriting() const { return m_writing > 0; }
    // Runs the event loop until the writing under way is done (at most `limit`): the
    // program waits for it before it ends, so that no database work is cut off.
    void waitUntilWritten(std::chrono::milliseconds limit);

signals:
    void written(const QDate &day);
    void idle();

private:
    void runFor(QDate day);
    static QCoro::Task<> writeAndTell(QPointer<DailyNotificationsWriter> writer, documents::DocumentStore *store,
                                      std::shared_ptr<dictionary::DictionaryService> dictionary, QDate day);
    void scheduleNextDay();

    documents::DocumentStore *m_store;
    std::shared_ptr<dictionary::DictionaryService> m_dictionary;
    QTimer m_midnight;
    int m_writing = 0;
};

// The process's writer over the shared store and the data folder's dictionary; started
// once by the back end (never in test mode, where tests run it themselves).
void startDailyNotifications();

} // namespace backend::messaging
