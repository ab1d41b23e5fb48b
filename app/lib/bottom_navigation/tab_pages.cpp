/*
 * Maps each TabPage value to its title and to a newly allocated page widget, which the caller
 * owns.
 */
#include "lib/bottom_navigation/tab_pages.h"

#include "lib/favourites/favourites.h"
#include "lib/forum/screens/forum_screen.h"
#include "lib/home/screens/homepage.h"
#include "lib/settings/setting_screen.h"
#include "packages/localization/localization.h"

QString tabPageTitle(TabPage page)
{
    switch (page) {
    case TabPage::HomePage: return QStringLiteral("Home");
    case TabPage::ForumScreen: return localization::tr(QStringLiteral("forum"));
    case TabPage::Favourites: return localization::tr(QStringLiteral("favorites"));
    case TabPage::SettingScreen: return localization::tr(QStringLiteral("settings"));
    }
    // Reached only for a value outside the enum's four, which gives an empty title; createTabPage
    // gives null in the same case.
    return {};
}

QWidget *createTabPage(TabPage page)
{
    switch (page) {
    case TabPage::HomePage: return new HomePage;
    case TabPage::ForumScreen: return new ForumScreen;
    case TabPage::Favourites: return new Favourites;
    case TabPage::SettingScreen: return new SettingScreen;
    }
    return nullptr;
}
