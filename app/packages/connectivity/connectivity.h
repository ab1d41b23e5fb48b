// The connectivity client: whether the device has a network connection now.
#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace engine { class BinaryMessenger; }

namespace connectivity {

// The kinds of connection ("wifi", "ethernet", "other", or "none" alone). Throws
// engine::PlatformException / engine::MissingPluginException.
QCoro::Task<QStringList> checkConnectivity(engine::BinaryMessenger *messenger = nullptr);
// False only when the platform says there is no connection; a check that fails counts
// as connected (nothing is known against it).
QCoro::Task<bool> hasConnection(engine::BinaryMessenger *messenger = nullptr);

} // namespace connectivity
