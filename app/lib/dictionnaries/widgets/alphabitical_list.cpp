/*
 * Provides the index letters and builds the letter index: a widget exactly one bar wide that holds
 * a single AzListView with the bar's look and the dictionary type.
 */
#include "lib/dictionnaries/widgets/alphabitical_list.h"

#include "lib/alphabet_list_view/az_listview.h"

#include <QVBoxLayout>

const QStringList &azListLetters()
{
    // Built once, on the first call, and shared by every later call.
    static const QStringList letters = [] {
        QStringList list;
        // Looping over the literal array also visits its closing null character, which the test
        // skips.
        for (const char16_t c : u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ\u04C0")
            if (c)
                list.append(QString(QChar(c)));
        return list;
    }();
    return letters;
}

IndexBarOptions BuildAzList::indexBarOptions()
{
    IndexBarOptions options;
    options.needRebuild = true;
    options.ignoreDragCancel = true;
    options.textStyle = {QColor(102, 102, 102), 12};
    options.selectTextStyle = {Qt::white, 12};
    options.selectItemDecorationColor = QColor();
    options.indexHintSize = QSize(60, 50);
    options.indexHintDecorationColor = QColor();
    options.indexHintPosition = IndexHintLocation::right;
    options.indexHintChildAlignment = QPointF(-0.25, 0);
    options.indexHintTextStyle = {Qt::white, 24};
    options.indexHintOffset = QPointF(-20, 0);
    return options;
}

BuildAzList::BuildAzList(DictionaryType dictionaryType, QWidget *parent)
    : QWidget(parent)
    , m_dictionaryType(dictionaryType)
    , m_view(new AzListView(azListLetters(), kIndexBarWidth, kIndexBarItemHeight, Qt::AlignRight | Qt::AlignVCenter,
                            indexBarOptions(), dictionaryType, this))
{
    setObjectName(QStringLiteral("buildAzList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The widget is exactly as wide as the bar, so the index takes no more room than its letters.
    setFixedWidth(kIndexBarWidth);
}
