// The letter index at the right of a browsable dictionary list.
#pragma once

#include "lib/alphabet_list_view/az_common.h"
#include "lib/models/dictionary_type.h"

#include <QStringList>
#include <QWidget>

class AzListView;

// The 31 letters of the index: the Russian capitals without the hard sign, the yeru
// and the soft sign, then the palochka.
const QStringList &azListLetters();

class BuildAzList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIndexBarWidth = 30;
    static constexpr int kIndexBarItemHeight = 16;

    explicit BuildAzList(DictionaryType dictionaryType, QWidget *parent = nullptr);

    DictionaryType dictionaryType() const { return m_dictionaryType; }
    AzListView *azListView() const { return m_view; }

    // The look of the bar; the pressed letter and the hint take the theme's primary
    // colour (an invalid colour).
    static IndexBarOptions indexBarOptions();

private:
    DictionaryType m_dictionaryType;
    AzListView *m_view;
};
