// The codec of values crossing a channel: plain data only (null, bool, 64-bit int,
// double, string, bytes, list, string-keyed map). Anything else is refused.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <stdexcept>

namespace engine {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws CodecError for a value that is not plain data.
QByteArray encodeValue(const QVariant &value);
// Throws CodecError for malformed input.
QVariant decodeValue(const QByteArray &bytes);

// True when the value is plain data all the way down.
bool isPlainValue(const QVariant &value);

} // namespace engine
