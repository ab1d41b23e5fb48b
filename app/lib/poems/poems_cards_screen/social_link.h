// Opening a poem's social link: only an http(s) address goes to the platform; an empty
// link or any other address is left alone and logged.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace poems {

// True for an http or https address with a host.
bool isOpenableLink(const QString &link);
// Opens the link when it may be opened (waits for the platform); a platform that cannot
// open it throws what launchURL throws.
QCoro::Task<> openSocialLink(QString link);

} // namespace poems
