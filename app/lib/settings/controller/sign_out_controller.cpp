/*
 * Signs out through Auth; a thrown std::exception is logged and gives false, otherwise the dialog
 * closes and the root navigator goes to "/".
 */
#include "lib/settings/controller/sign_out_controller.h"

#include "lib/authentication/user_repository.h"
#include "lib/core/utils/globals.h"
#include "packages/router/root_navigator.h"

#include <QDebug>

QCoro::Task<bool> signOutAndGoToRoot(QPointer<router::Route> dialog)
{
    Auth auth;
    try {
        QCoro::Task<> signingOut = auth.signOut();
        co_await std::move(signingOut);
    } catch (const std::exception &error) {
        qInfo().noquote() << "sign-out failed:" << error.what();
        co_return false;
    }
    // Without a current navigator nothing closes or moves, but the result stays true because the
    // sign-out itself went through.
    if (router::RootNavigator *navigator = Globals::navKey().currentState()) {
        if (dialog)
            navigator->popRoute(dialog);
        navigator->go(QStringLiteral("/"));
    }
    co_return true;
}
