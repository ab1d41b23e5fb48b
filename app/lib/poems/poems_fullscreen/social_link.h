// Opening a poem's social link from its card or its page.
#pragma once

#include <QString>

#include <optional>

namespace poems {

// Whether the link is one the poem screens open: an http(s) address with a host.
bool isOpenableSocialLink(const QString &link);
// Opens an http(s) link through the platform without waiting; any other link (empty,
// another scheme) is left alone and logged.
void openSocialLink(const std::optional<QString> &link);

} // namespace poems
