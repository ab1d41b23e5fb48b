// What the set-expression and proverb screen tests share: a root like the application's
// (the list holders, the theme, the snack-bar host over the root navigator), the real
// favourites functions and document store behind their channels, a recording share
// sheet, and helpers to read what the user sees.
#pragma once

#include "backend/documents/document_store.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/alphabet_list_view/index_bar.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace screen_test {

using backend::documents::Caller;
using backend::documents::DocumentStore;
using testing_support::run;
using testing_support::waitUntil;

inline const QString kEmail = QStringLiteral("ana@x.org");

// The favourites functions and the document store of the embedded back end, once per
// test program.
inline void registerBackEndPlugins()
{
    static engine::BasicPluginRegistry *registry = [] {
        auto *r = testing_support::programRegistry();
        plugins::CloudFunctionsPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
        plugins::FirestorePlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirestorePlugin")));
        return r;
    }();
    Q_UNUSED(registry);
}

// Puts the real functions back on their channel (after a test replaced them).
inline void restoreFunctions()
{
    engine::BasicPluginRegistry registry(engine::Engine::instance()->messenger(), nullptr);
    plugins::CloudFunctionsPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
}

inline void signIn()
{
    Globals::signedInUser = SignedInUser{QStringLiteral("u1"), QStringLiteral("Ana"), kEmail, QString()};
    DocumentStore::setCallerProvider([] { return std::optional<Caller>(Caller(QStringLiteral("u1"), kEmail, QStringLiteral("Ana"))); });
}

inline void signOut()
{
    Globals::signedInUser.reset();
    DocumentStore::setCallerProvider({});
}

// The ids the back end keeps in users/{email}/favourites/{document}.
inline QStringList storedFavourites(const QString &document)
{
    const auto snapshot = run(DocumentStore::shared().get(QStringLiteral("users/%1/favourites/%2").arg(kEmail, document), Caller::server()));
    QStringList ids;
    for (const QVariant &id : snapshot.data.value(QStringLiteral("ids")).toList())
        ids << id.toString();
    return ids;
}

// Records what would be shared and closes the sheet at once.
class RecordingShareSheet {
public:
    RecordingShareSheet()
    {
        engine::MethodChannel(QString(channels::kShare)).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            texts << call.argument(QStringLiteral("text")).toString();
            co_return QStringLiteral("dismissed");
        });
    }
    ~RecordingShareSheet() { engine::MethodChannel(QString(channels::kShare)).setMethodCallHandler({}); }
    QStringList texts;
};

// The application's root around one page: the holders, the theme, the snack-bar host
// and the root navigator with an empty first page under the screen.
class ScreenRoot {
public:
    using Registry = std::function<void(bloc::ProviderRegistry &)>;

    explicit ScreenRoot(const Registry &provide)
    {
        // As at start-up: the entries' saved test reads the favourites held in memory.
        Globals::installFavouritesLookup();
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        provide(registry);
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        theme = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(theme, root.get());
        auto *app = new QWidget;
        auto *layout = new QVBoxLayout(app);
        layout->setContentsMargins(0, 0, 0, 0);
        messenger = new ScaffoldMessenger;
        navigator = new router::RootNavigator;
        Globals::navKey().attach(navigator);
        navigator->pushPage(new QWidget, QStringLiteral("/"));
        messenger->setContent(navigator);
        layout->addWidget(messenger);
        root->setChild(app);
        root->resize(900, 640);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    void useTheme(AppTheme next)
    {
        if (theme->currentTheme() == next)
            return;
        QSignalSpy applied(applier, &ThemeApplier::themeApplied);
        theme->toggleTheme(next);
        EXPECT_TRUE(waitUntil([&] { return applied.count() > 0 && !applier->isChanging(); }));
    }

    router::Route *top() const { return navigator->top(); }
    QString topName() const { return top() ? top()->name() : QString(); }
    // The text of the snack bar shown now; empty when none.
    QString snackBarText() const
    {
        QFrame *snack = messenger->currentSnackBar();
        if (!snack || !snack->isVisible())
            return {};
        auto *label = snack->findChild<QLabel *>(QStringLiteral("snackBarText"));
        return label ? label->text() : QString();
    }

    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *theme = nullptr;
    ThemeApplier *applier = nullptr;
    ScaffoldMessenger *messenger = nullptr;
    router::RootNavigator *navigator = nullptr;
};

inline void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Scrolls the list to its very end, as a user dragging the scroll bar down would.
inline void scrollToEnd(QAbstractScrollArea *scroll)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "nothing to scroll";
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
}

// A click on the letter in the index bar beside the list.
inline void touchLetter(QWidget *letterIndex, const QString &letter)
{
    ASSERT_NE(letterIndex, nullptr);
    BaseIndexBar *bar = letterIndex->findChild<BaseIndexBar *>();
    ASSERT_NE(bar, nullptr);
    const int index = int(azListLetters().indexOf(letter));
    ASSERT_GE(index, 0) << letter.toStdString();
    const QPoint at(bar->width() / 2, index * bar->cellHeight() + bar->cellHeight() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
}

// The button of the open removal confirmation with this object name.
inline QAbstractButton *dialogButton(const ScreenRoot &screen, const char *name)
{
    router::Route *route = screen.top();
    if (!route || route->kind() != router::RouteKind::Dialog || !route->content())
        return nullptr;
    return route->content()->findChild<QAbstractButton *>(QLatin1String(name));
}

inline void useLocale(const QString &code)
{
    run(localization::Localization::instance()->setLocale(code));
}

} // namespace screen_test
