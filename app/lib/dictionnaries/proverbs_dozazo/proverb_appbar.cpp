/*
 * Builds the proverbs bar on the shared dictionary bar, with the translated title and
 * showInformation as its information action. showInformation makes a new content widget with the
 * cover header on top and a stretch below it, wraps it in a draggable sheet and shows that sheet
 * under the same name as the content.
 */
#include "lib/dictionnaries/proverbs_dozazo/proverb_appbar.h"

#include "lib/core/widgets/draggable_sheet.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "packages/localization/localization.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProverbsAppBar::ProverbsAppBar(std::function<void()> onBack, QWidget *parent)
    : DictionaryAppBar(QStringLiteral("proverbsAppBar"), localization::tr(QStringLiteral("proverbs")), std::move(onBack),
                       &ProverbsAppBar::showInformation, parent)
{
}

void ProverbsAppBar::showInformation()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("kicanashInformation"));
    // The colour is read from the content before it has a parent, and handed to the header for its
    // labels.
    const QColor text = entry_parts::textColor(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(entry_parts::informationHeader(content, text, QStringLiteral("images/dictionnaries_covers/proverbs.png"),
                                                     QStringLiteral("kicanashInfoTitle"), QStringLiteral("kicanashInfoAuthor"),
                                                     QStringLiteral("kicanashInfoSubtitle")));
    layout->addStretch(1);
    // Fixed at 0.3 of the height.
    auto *sheet = new DraggableSheet({.initial = 0.3, .minimum = 0.3, .maximum = 0.3}, content);
    sheet->setObjectName(QStringLiteral("kicanashInformationSheet"));
    DraggableSheet::show(sheet, QStringLiteral("kicanashInformation"));
}
