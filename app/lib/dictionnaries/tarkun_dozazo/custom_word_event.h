// The one event of the custom words holder: read all custom words again.
#pragma once

struct LoadCustomWords {
    bool operator==(const LoadCustomWords &) const = default;
};

using CustomWordEvent = LoadCustomWords;
