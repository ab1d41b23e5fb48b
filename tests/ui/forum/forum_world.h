// What the forum's screen tests share: the embedded back end of forum_back_end.h and a
// themed window holding the snack-bar host and the root navigator.
#pragma once

#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/router/root_navigator.h"
#include "tests/unit/forum/forum_back_end.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QImage>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

namespace forum_test {

// A window like the application's: theme, snack-bar host, root navigator.
class Window {
public:
    Window()
    {
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(cubit, root.get());
        messenger = new ScaffoldMessenger;
        navigator = new router::RootNavigator;
        Globals::navKey().attach(navigator);
        messenger->setContent(navigator);
        root->setChild(messenger);
        root->resize(900, 700);
    }

    void show()
    {
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    void useTheme(AppTheme theme)
    {
        if (cubit->currentTheme() != theme)
            cubit->toggleTheme(theme);
        EXPECT_TRUE(waitUntil([&] { return !applier->isChanging() && applier->appliedTheme() == themeDataFor(theme); }));
    }

    // The content of the top route, when it is of that kind and named so.
    QWidget *topContent(const QString &objectName) const
    {
        router::Route *top = navigator->top();
        QWidget *content = top ? top->content() : nullptr;
        return content && content->objectName() == objectName ? content : nullptr;
    }

    // The text of the snack bar shown now; empty when none.
    QString snackText() const
    {
        QFrame *snack = messenger->currentSnackBar();
        if (!snack || !snack->isVisible())
            return {};
        QStringList texts;
        for (QLabel *label : snack->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1Char(' '));
    }

    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    ScaffoldMessenger *messenger = nullptr;
    router::RootNavigator *navigator = nullptr;
};

// Where the snack bar shown now is plain fill (inside its border, past its icon and
// text), in the window's coordinates; empty when none shows.
inline QRect snackFillArea(const Window &window)
{
    QFrame *snack = window.messenger->currentSnackBar();
    if (!snack || !snack->isVisible())
        return {};
    QRect inner = snack->rect().adjusted(20, 4, -20, -4);
    if (auto *text = snack->findChild<QLabel *>(QStringLiteral("snackBarText")))
        inner.setLeft(std::max(inner.left(), text->x() + text->fontMetrics().horizontalAdvance(text->text()) + 8));
    return QRect(snack->mapTo(window.root.get(), inner.topLeft()), inner.size());
}

// The colours of the image inside the area.
inline QSet<QRgb> coloursIn(const QImage &image, const QRect &area)
{
    QSet<QRgb> colours;
    const qreal ratio = image.devicePixelRatio();
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            colours.insert(image.pixel(int(x * ratio), int(y * ratio)));
    return colours;
}

// What lay beneath the snack bar's fill before it showed (`before`, more than one
// colour) does not show through it: the fill is one colour now. Saves a screenshot.
inline void expectNothingShowsThroughTheSnack(const Window &window, const QImage &before, const QString &screenshot)
{
    const QRect area = snackFillArea(window);
    ASSERT_FALSE(area.isEmpty());
    ASSERT_GT(coloursIn(before, area).size(), 1) << "nothing lies beneath the message";
    testing_support::saveScreenshot(window.root.get(), screenshot);
    EXPECT_EQ(coloursIn(window.root->grab().toImage(), area).size(), 1);
}

// Types any text (Cyrillic too) into the widget as key presses.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c == QLatin1Char('\n') ? Qt::Key_Return : 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, c == QLatin1Char('\n') ? Qt::Key_Return : 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

inline void click(QWidget *widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Clicks the named button of the dialog on top of the navigator.
inline void answerDialog(Window &window, const QString &dialogName, const QString &buttonName)
{
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.topContent(dialogName)) && dialog->isVisible(); })) << dialogName.toStdString();
    auto *button = dialog->findChild<QPushButton *>(buttonName);
    ASSERT_NE(button, nullptr) << buttonName.toStdString();
    click(button);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(dialogName) == nullptr; }));
}

// The entries of the pop-up menu shown now, and a way to choose one.
inline QMenu *shownMenu()
{
    QMenu *menu = nullptr;
    waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, std::chrono::seconds(2));
    return menu;
}

inline QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (QAction *action : menu->actions())
            texts << action->text();
    return texts;
}

inline void chooseInMenu(QMenu *menu, const QString &text)
{
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            menu->close();
            return;
        }
    }
    FAIL() << "no entry " << text.toStdString() << " in " << menuTexts(menu).join(QStringLiteral(", ")).toStdString();
}

} // namespace forum_test
