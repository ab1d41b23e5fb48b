// The platform's standard folders, asked over the path channel.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace path_provider {

// Both throw engine::PlatformException / engine::MissingPluginException.
QCoro::Task<QString> getTemporaryDirectory();
QCoro::Task<QString> getApplicationDocumentsDirectory();

} // namespace path_provider
