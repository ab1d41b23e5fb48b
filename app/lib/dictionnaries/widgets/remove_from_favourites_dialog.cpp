#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"

#include "lib/core/utils/globals.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *dialogButton(const QString &text, const char *name, const QString &colour, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(colour));
    return button;
}

} // namespace

QCoro::Task<bool> showRemoveFromFavouritesDialog(QWidget *context)
{
    Q_UNUSED(context);
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator)
        co_return false;

    auto *dialog = new QFrame;
    dialog->setObjectName(QLatin1String(kRemoveFavouriteDialogName));
    dialog->setProperty("themeRole", QStringLiteral("dialog"));
    dialog->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->setSpacing(16);
    auto *title = new QLabel(localization::tr(QStringLiteral("removeFromFavourites")), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    title->setWordWrap(true);
    auto *content = new QLabel(localization::tr(QStringLiteral("areYouSure")), dialog);
    content->setObjectName(QStringLiteral("dialogContent"));
    content->setTextFormat(Qt::PlainText);
    content->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *cancel =
        dialogButton(localization::tr(QStringLiteral("cancel")), kRemoveFavouriteCancelName, QStringLiteral("grey"), dialog);
    QPushButton *remove =
        dialogButton(localization::tr(QStringLiteral("remove")), kRemoveFavouriteConfirmName, QStringLiteral("red"), dialog);
    actions->addWidget(cancel);
    actions->addWidget(remove);
    layout->addLayout(actions);

    QPointer<router::Route> route = navigator->showDialog(dialog, QStringLiteral("removeFromFavourites"));
    QPointer<router::RootNavigator> nav = navigator;
    QObject::connect(cancel, &QPushButton::clicked, dialog, [nav, route] {
        if (nav && route)
            nav->popRoute(route, false);
    });
    QObject::connect(remove, &QPushButton::clicked, dialog, [nav, route] {
        if (nav && route)
            nav->popRoute(route, true);
    });
    const QVariant answer = co_await router::Route::popped(route);
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}
