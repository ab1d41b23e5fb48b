// States of the custom words holder. They are plain objects compared by identity, so
// every load that ends is told to the listeners, even when it ends like the one before.
#pragma once

#include <memory>

struct CustomWordState {
    virtual ~CustomWordState() = default;
};
struct CustomWordInitial : CustomWordState {};
struct CustomWordLoaded : CustomWordState {};
struct CustomWordFailure : CustomWordState {};

// The held state: a shared pointer, equal only to itself.
using CustomWordStatePtr = std::shared_ptr<const CustomWordState>;
