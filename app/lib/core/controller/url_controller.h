// Opening a link or an e-mail to the maker through the platform.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

class LaunchException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws LaunchException("cannot launch url") when the platform cannot open it.
QCoro::Task<> launchURL(QString url);
// Throws LaunchException("Could not launch mailto:...") when it cannot be opened.
QCoro::Task<> launchEmail();
