// The bar of the proverbs screen: back, the title, and the information sheet about
// the collection.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/widgets/orlevant_appbar.h"

#include <functional>

class ProverbsAppBar : public entry_parts::DictionaryAppBar {
    Q_OBJECT
public:
    explicit ProverbsAppBar(std::function<void()> onBack, QWidget *parent = nullptr);

    // Opens the information sheet on the root navigator.
    static void showInformation();
};
