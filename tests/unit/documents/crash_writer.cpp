// Writes batches into a store until it is killed: each batch is one round of 20 items
// and the round counter, in one transaction. Prints each committed round.
#include "backend/documents/document_store.h"
#include "engine/task_helpers.h"

#include <QCoreApplication>
#include <cstdio>

using namespace backend::documents;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DocumentStore store(QString::fromLocal8Bit(argv[1]));
    const QString filler(2000, QLatin1Char('x')); // large enough that a commit spans many pages
    for (qint64 round = 1;; ++round) {
        QList<Write> writes;
        for (int i = 0; i < 20; ++i) {
            writes.append(Write::set(QStringLiteral("rounds/%1/items/%2").arg(round).arg(i),
                                     {{QStringLiteral("round"), round}, {QStringLiteral("filler"), filler}}));
        }
        writes.append(Write::set(QStringLiteral("counter/c"), {{QStringLiteral("round"), round}}));
        engine::waitFor(store.commit(writes, Caller::server()));
        std::printf("%lld\n", static_cast<long long>(round));
        std::fflush(stdout);
    }
}
