// A stand-in App for the tests of one program per data folder: shows a view and stays,
// with its dictionary open.
// With LUMIVAR_E2E_WRITES set it writes to the back end's files without end, one local
// account and one document at a time, and says on its standard output which writes were
// acknowledged ("acknowledged <n>"), so that a test may kill it at any moment and find
// every acknowledged write afterwards. Its writers are its own (as another process's
// would be), over the same data folder as the program's.
#include "backend/accounts/account_service.h"
#include "backend/accounts/backend_settings.h"
#include "backend/accounts/signing_key.h"
#include "backend/dictionary/dictionary_service.h"
#include "backend/documents/document_store.h"
#include "engine/data_directory.h"
#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "engine/view_controller.h"

#include <QDir>
#include <QLabel>
#include <QTextStream>

#include <cstdio>

namespace {

void say(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
    std::fflush(stdout);
}

QCoro::Task<> writeWithoutEnd()
{
    const QString data = engine::dataDirectory();
    auto *accounts = new backend::accounts::AccountService(backend::accounts::accountsDirectoryOf(data), backend::backendSettingsPath(data));
    auto *documents = new backend::documents::DocumentStore(QDir(data).filePath(QStringLiteral("documents.sqlite")));
    for (int n = 1;; ++n) {
        const QString email = QStringLiteral("writer%1@x.org").arg(n);
        QCoro::Task<backend::accounts::LocalAccount> creating = accounts->createLocalAccount(QStringLiteral("Writer %1").arg(n), email);
        co_await std::move(creating);
        const QVariantMap fields{{QStringLiteral("n"), n}};
        QCoro::Task<> setting = documents->set(QStringLiteral("e2eWrites/doc%1").arg(n), fields, backend::documents::Caller::server());
        co_await std::move(setting);
        say(QStringLiteral("acknowledged %1").arg(n));
    }
}

// Opens the dictionary as the App's first search does (a new data folder's is filled then).
QCoro::Task<> openDictionary()
{
    static std::shared_ptr<backend::dictionary::DictionaryService> dictionary = backend::dictionary::DictionaryService::open(QStringLiteral("dictionary.sqlite"));
    backend::dictionary::TableQuery query;
    query.table = QStringLiteral("custom_words");
    QCoro::Task<QVariantList> reading = dictionary->select(std::move(query));
    const QVariantList rows = co_await std::move(reading);
    say(QStringLiteral("dictionary open"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) void lumivar_app_main()
{
    auto *controller = engine::Engine::instance()->viewController();
    controller->setRootView(new QLabel(QStringLiteral("running")));
    say(QStringLiteral("running"));
    engine::startDetached(openDictionary(), QStringLiteral("dictionary"));
    if (qEnvironmentVariableIsSet("LUMIVAR_E2E_WRITES"))
        engine::startDetached(writeWithoutEnd(), QStringLiteral("writes"));
}
