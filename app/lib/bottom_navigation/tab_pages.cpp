#include "lib/bottom_navigation/tab_pages.h"

#include "lib/favourites/favourites.h"
#include "lib/forum/screens/forum_screen.h"
#include "lib/home/screens/homepage.h"
#include "packages/localization/localization.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *placeholderPage(TabPage page, const QString &objectName)
{
    auto *widget = new QWidget;
    widget->setObjectName(objectName);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(tabPageTitle(page), widget);
    title->setObjectName(QStringLiteral("tabPageTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("displayMedium"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 1);
    return widget;
}

} // namespace

QString tabPageTitle(TabPage page)
{
    switch (page) {
    case TabPage::HomePage: return QStringLiteral("Home");
    case TabPage::ForumScreen: return localization::tr(QStringLiteral("forum"));
    case TabPage::Favourites: return localization::tr(QStringLiteral("favorites"));
    case TabPage::SettingScreen: return localization::tr(QStringLiteral("settings"));
    }
    return {};
}

QWidget *createTabPage(TabPage page)
{
    switch (page) {
    case TabPage::HomePage: return new HomePage;
    case TabPage::ForumScreen: return new ForumScreen;
    case TabPage::Favourites: return new Favourites;
    case TabPage::SettingScreen: return placeholderPage(page, QStringLiteral("SettingScreen"));
    }
    return nullptr;
}
