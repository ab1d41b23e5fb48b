// The host of a letter index bar: places the bar at its right edge, vertically
// centred, and turns each touched letter into the by-letter request of its list.
#pragma once

#include "lib/alphabet_list_view/az_common.h"
#include "lib/models/dictionary_type.h"

#include <QStringList>
#include <QWidget>

class IndexBar;

class AzListView : public QWidget {
    Q_OBJECT
public:
    AzListView(QStringList indexBarData, int indexBarWidth, int indexBarItemHeight, Qt::Alignment indexBarAlignment,
               IndexBarOptions indexBarOptions, DictionaryType dictionaryType, QWidget *parent = nullptr);
    ~AzListView() override;

    DictionaryType dictionaryType() const { return m_dictionaryType; }
    IndexBar *indexBar() const { return m_indexBar; }
    IndexBarDragNotifier *dragNotifier() const { return m_dragNotifier; }
    IndexBarController &controller() { return m_controller; }

private:
    void onDragDetails();
    // Ends a shown word search before a word dictionary lists a letter.
    void cancelSearchBlocStateIfNeeded();
    void fetchLetter(const QString &tag);

    QStringList m_indexBarData;
    int m_indexBarWidth;
    int m_indexBarItemHeight;
    Qt::Alignment m_indexBarAlignment;
    IndexBarOptions m_indexBarOptions;
    DictionaryType m_dictionaryType;

    IndexBarDragNotifier *m_dragNotifier;
    IndexBarController m_controller;
    IndexBar *m_indexBar;
};
