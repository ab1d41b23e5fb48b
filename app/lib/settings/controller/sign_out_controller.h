// Leaving the settings for the login page: sign out (Google, then the authentication
// service), close the dialog that asked, and go to the root page.
#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace router { class Route; }

// False when the sign-out failed: nothing closes and nothing moves.
QCoro::Task<bool> signOutAndGoToRoot(QPointer<router::Route> dialog);
