#include "lib/dictionnaries/proverbs_dozazo/proverb_appbar.h"

#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/orlevant_appbar.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

ProverbsAppBar::ProverbsAppBar(std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("proverbsAppBar"));
    entry_parts::dictionaryAppBar(this, localization::tr(QStringLiteral("proverbs")), [this] { if (m_onBack) m_onBack(); },
                                  &ProverbsAppBar::showInformation);
}

void ProverbsAppBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        entry_parts::recolourAppBar(this);
}

void ProverbsAppBar::showInformation()
{
    using entry_parts::plainLabel;
    using entry_parts::styleLabel;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("kicanashInformation"));
    const QColor text = entry_parts::textColor(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(entry_parts::coverImage(QStringLiteral("images/dictionnaries_covers/proverbs.png"), 130, 4, content), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = plainLabel(localization::tr(QStringLiteral("kicanashInfoTitle")), content);
    title->setObjectName(QStringLiteral("infoTitle"));
    styleLabel(title, 16, 700, text);
    title->setWordWrap(true);
    auto *author = plainLabel(localization::tr(QStringLiteral("kicanashInfoAuthor")), content);
    styleLabel(author, 12, 400, text);
    author->setWordWrap(true);
    auto *subtitle = plainLabel(localization::tr(QStringLiteral("kicanashInfoSubtitle")), content);
    styleLabel(subtitle, 12, 400, QColor(Qt::gray));
    subtitle->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(author);
    column->addWidget(subtitle);
    column->addStretch(1);
    row->addLayout(column, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    // Fixed at 0.3 of the height.
    auto *sheet = new entry_parts::DraggableSheet(0.3, 0.3, 0.3, content);
    sheet->setObjectName(QStringLiteral("kicanashInformationSheet"));
    entry_parts::showBottomSheet(sheet, QStringLiteral("kicanashInformation"));
}
