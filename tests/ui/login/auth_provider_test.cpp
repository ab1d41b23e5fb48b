// How widgets find the sign-in service: the nearest provider above them, told when a
// new Auth instance replaces the old one, and the root giving a new one per theme.
#include "lib/authentication/auth_provider.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/main/my_app.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(AuthProviderLookup, TheNearestProviderAboveOrNothing)
{
    auto outerAuth = std::make_shared<Auth>();
    AuthProvider outer(outerAuth);
    auto *middle = new QWidget;
    outer.setChild(middle);
    auto *inner = new AuthProvider(std::make_shared<Auth>(), middle);
    auto *leaf = new QWidget(inner);
    QWidget alone;

    EXPECT_EQ(AuthProvider::of(leaf), inner);
    EXPECT_EQ(AuthProvider::of(inner), inner);
    EXPECT_EQ(AuthProvider::of(middle), &outer);
    EXPECT_EQ(AuthProvider::of(&alone), nullptr);
    EXPECT_EQ(AuthProvider::of(nullptr), nullptr);
    EXPECT_EQ(AuthProvider::of(middle)->auth(), outerAuth);
}

TEST(AuthProviderLookup, DependantsAreToldOnlyOfAnotherInstance)
{
    auto first = std::make_shared<Auth>();
    AuthProvider provider(first);
    QSignalSpy changed(&provider, &AuthProvider::authChanged);

    provider.setAuth(first);
    EXPECT_EQ(changed.count(), 0);
    auto second = std::make_shared<Auth>();
    provider.setAuth(second);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider.auth(), second);
    // An Auth in the same state is still another service.
    provider.setAuth(std::make_shared<Auth>());
    EXPECT_EQ(changed.count(), 2);
}

TEST(AuthProviderLookup, TheRootGivesANewAuthForEveryTheme)
{
    bloc::ProviderRegistry holders;
    holders.provide<ThemeCubit>();
    bloc::BlocProvider root(std::move(holders));
    ThemeCubit *cubit = root.registry().lookup<ThemeCubit>();
    cubit->toggleTheme(AppTheme::Dark);
    auto *app = new MyApp;
    root.setChild(app);
    app->followTheme(cubit);

    // The pages of the navigator find the provider above them.
    ASSERT_NE(app->authProvider(), nullptr);
    EXPECT_EQ(AuthProvider::of(app->navigator()), app->authProvider());
    const std::shared_ptr<Auth> first = app->authProvider()->auth();
    ASSERT_NE(first, nullptr);
    QSignalSpy changed(app->authProvider(), &AuthProvider::authChanged);

    cubit->toggleTheme(AppTheme::Light);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(app->authProvider()->auth(), first);
    EXPECT_FALSE(app->authProvider()->auth()->isGoogleSignInInitialized());
    // Choosing the current theme again is no new state: the service stays.
    const std::shared_ptr<Auth> second = app->authProvider()->auth();
    cubit->toggleTheme(AppTheme::Light);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(app->authProvider()->auth(), second);
}

} // namespace
