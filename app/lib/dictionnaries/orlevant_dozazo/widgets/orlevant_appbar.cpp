/*
 * Builds the dictionary app bars: a back button, a centred title and an info button, with icons
 * drawn in the palette's text colour. dictionaryAppBar lays these parts onto a given widget and
 * names the buttons. recolourAppBar finds the buttons again by those names, and DictionaryAppBar
 * calls it on each palette change. ExpressionsAppBar is the expression screen's bar; its info
 * button opens a sheet with the dictionary's cover, title, author, subtitle and legend, the first
 * four laid out by informationHeader.
 */
#include "lib/dictionnaries/orlevant_dozazo/widgets/orlevant_appbar.h"

#include "lib/core/widgets/draggable_sheet.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace entry_parts {

void recolourAppBar(QWidget *bar)
{
    // The names must match the ones set in dictionaryAppBar; a button that is not found is
    // skipped.
    const QColor text = textColor(bar);
    if (auto *back = bar->findChild<QToolButton *>(QStringLiteral("backButton")))
        back->setIcon(glyphIcon(Glyph::BackArrow, text, 24));
    if (auto *info = bar->findChild<QToolButton *>(QStringLiteral("infoButton")))
        info->setIcon(glyphIcon(Glyph::Info, text, 24));
}

QWidget *dictionaryAppBar(QWidget *bar, const QString &title, std::function<void()> onBack, std::function<void()> onInfo)
{
    const QColor text = textColor(bar);
    // The layout is installed on bar itself, and the function returns the same bar.
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 4, 4, 4);
    // Both buttons share one look and take the text colour as it was at build time; recolourAppBar
    // redraws them later.
    auto makeButton = [bar, text](const char *name, Glyph glyph, std::function<void()> action) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QLatin1String(name));
        button->setAutoRaise(true);
        button->setIcon(glyphIcon(glyph, text, 24));
        button->setIconSize(QSize(24, 24));
        // A 48x48 button with a 24 px radius makes the hover background a circle around the 24 px
        // icon.
        button->setFixedSize(48, 48);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 24px; }"
                                             "QToolButton:hover { background: rgba(128, 128, 128, 0.15); }"));
        // The slot's context is bar, so the connection ends when the bar is destroyed.
        QObject::connect(button, &QToolButton::clicked, bar, [action = std::move(action)] { action(); });
        return button;
    };
    layout->addWidget(makeButton("backButton", Glyph::BackArrow, std::move(onBack)));
    auto *label = plainLabel(title, bar);
    label->setObjectName(QStringLiteral("appBarTitle"));
    label->setAlignment(Qt::AlignCenter);
    // The title is styled by its own style sheet, which sets no colour.
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; letter-spacing: 1px; background: transparent;"));
    layout->addWidget(label, 1);
    layout->addWidget(makeButton("infoButton", Glyph::Info, std::move(onInfo)));
    return bar;
}

QHBoxLayout *informationHeader(QWidget *content, const QColor &text, const QString &cover, const QString &titleKey,
                               const QString &authorKey, const QString &subtitleKey)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The cover is 130 high with 4 px corners and is held to the top of the row.
    row->addWidget(coverImage(cover, 130, 4, content), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = plainLabel(localization::tr(titleKey), content);
    title->setObjectName(QStringLiteral("infoTitle"));
    styleLabel(title, 16, 700, text);
    title->setWordWrap(true);
    auto *author = plainLabel(localization::tr(authorKey), content);
    styleLabel(author, 12, 400, text);
    author->setWordWrap(true);
    auto *subtitle = plainLabel(localization::tr(subtitleKey), content);
    // The subtitle is plain gray whatever the theme.
    styleLabel(subtitle, 12, 400, QColor(Qt::gray));
    subtitle->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(author);
    column->addWidget(subtitle);
    // The stretch keeps the three labels together at the top, beside a cover that may be taller.
    column->addStretch(1);
    row->addLayout(column, 1);
    return row;
}

DictionaryAppBar::DictionaryAppBar(const QString &objectName, const QString &title, std::function<void()> onBack,
                                   std::function<void()> onInfo, QWidget *parent)
    : QWidget(parent)
    , m_onBack(std::move(onBack))
{
    setObjectName(objectName);
    // onBack is called through the stored m_onBack, and only when that is not empty. onInfo is
    // passed straight through.
    dictionaryAppBar(this, title, [this] { if (m_onBack) m_onBack(); }, std::move(onInfo));
}

void DictionaryAppBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons were drawn in the old text colour, so they are drawn again.
    if (event->type() == QEvent::PaletteChange)
        recolourAppBar(this);
}

} // namespace entry_parts

// showInformation is static, so it is passed as the info action without any bar instance.
ExpressionsAppBar::ExpressionsAppBar(std::function<void()> onBack, QWidget *parent)
    : DictionaryAppBar(QStringLiteral("expressionsAppBar"), localization::tr(QStringLiteral("expressions")), std::move(onBack),
                       &ExpressionsAppBar::showInformation, parent)
{
}

void ExpressionsAppBar::showInformation()
{
    using entry_parts::plainLabel;
    using entry_parts::styleLabel;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orlevantInformation"));
    const QColor text = entry_parts::textColor(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addLayout(entry_parts::informationHeader(content, text, QStringLiteral("images/dictionnaries_covers/alarsh.png"),
                                                     QStringLiteral("orlevantInfoTitle"), QStringLiteral("orlevantInfoAuthor"),
                                                     QStringLiteral("orlevantInfoSubtitle")));
    layout->addSpacing(10);
    // The legend heading is fixed text and is not looked up as a localization key.
    auto *legend = plainLabel(QStringLiteral("Légende"), content);
    styleLabel(legend, 16, 700, text);
    layout->addWidget(legend);
    auto *prefixes = plainLabel(localization::tr(QStringLiteral("orlevantInfoPrefixes")), content);
    prefixes->setObjectName(QStringLiteral("infoPrefixes"));
    styleLabel(prefixes, 14, 400, text);
    prefixes->setWordWrap(true);
    layout->addWidget(prefixes);
    layout->addStretch(1);
    // The sheet opens at 30 % of the height and drags up to 55 %. No top radius is given here.
    auto *sheet = new DraggableSheet({.initial = 0.3, .minimum = 0.3, .maximum = 0.55}, content);
    sheet->setObjectName(QStringLiteral("orlevantInformationSheet"));
    DraggableSheet::show(sheet, QStringLiteral("orlevantInformation"));
}
