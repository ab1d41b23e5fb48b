/*
 * Draws one proverb as a card: its text, a translation chosen by the locale, and save and share
 * chips. build() is the single refresh: it rereads the saved flag from the favourites in memory,
 * the translation and the chip colours. It runs on creation, on a locale change, on the proverb's
 * changed signal and on a palette change that alters the text colour. Saving updates memory at
 * once and sends the remote call without waiting; removal goes through a confirmation coroutine
 * that may outlive the card.
 */
#include "lib/dictionnaries/proverbs_dozazo/proverb_widget.h"

#include "engine/task_helpers.h"
#include "lib/core/models/user_favourites.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using entry_parts::ActionChip;
using entry_parts::Glyph;

namespace {

constexpr ActionChip::Look kChipLook{15, 12, 5, 12, 8};

// The proverb's translations as the language choice reads them.
struct ProverbTranslations {
    // References into the proverb, valid only while that proverb lives, so they are built and used
    // inside one call.
    const std::optional<QString> &translationRu;
    const std::optional<QString> &translationEn;
    const std::optional<QString> &translationFr;
};

std::optional<QString> translationOf(const Proverb &p)
{
    const ProverbTranslations texts{p.translationRu(), p.translationEn(), p.translationFr()};
    return Globals::getLocaleProverbLanguageTranslation(texts);
}

// The removal asks first; it goes on after the card is gone, since the favourites held
// in memory and the proverb outlive it.
QCoro::Task<> removeAfterConfirmation(QPointer<ProverbWidget> card, std::shared_ptr<Proverb> proverb, std::function<void()> done)
{
    // The answer is awaited; the card may be destroyed meanwhile, which is why it is held through
    // a QPointer.
    const bool remove = co_await showRemoveFromFavouritesDialog(card.data());
    if (remove) {
        const QString id = QString::number(proverb->id());
        // Removed remotely first, then from the favourites in memory and the proverb's flag, so a
        // throwing remote call leaves both unchanged.
        co_await CloudFunctionsRepository::instance().unSaveUserFavouriteData(entry_parts::signedInEmail(), UserFavourites::Proverbs, id);
        Globals::userFavourites().removeFavourite(UserFavourites::Proverbs, id);
        proverb->changeIsSaved(false);
    }
    // Runs whether or not the removal was confirmed, so a refusal also clears the pending
    // confirmation.
    if (card)
        done();
}

} // namespace

ProverbWidget::ProverbWidget(std::shared_ptr<Proverb> proverb, QWidget *parent)
    : QFrame(parent)
    , m_proverb(std::move(proverb))
{
    setObjectName(QStringLiteral("proverbCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(0);
    m_kic = new entry_parts::CardText(m_proverb->kic(), {.size = 15, .weight = 600, .lineHeight = 1.4}, this);
    m_kic->setObjectName(QStringLiteral("proverbText"));
    layout->addWidget(m_kic);
    layout->addSpacing(8);
    m_translation = new entry_parts::CardText(QString(), {.size = 13, .weight = 400, .lineHeight = 1.3, .opacity = 0.5}, this);
    m_translation->setObjectName(QStringLiteral("proverbTranslation"));
    layout->addWidget(m_translation);
    layout->addSpacing(10);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    const QColor primary = entry_parts::primaryColor(this);
    m_save = new ActionChip(Glyph::BookmarkOutline, QString(), primary, kChipLook, [this] { onSaveTapped(); }, this);
    m_save->setObjectName(QStringLiteral("saveChip"));
    m_share = new ActionChip(Glyph::Share, localization::tr(QStringLiteral("share")), primary, kChipLook, [this] {
        engine::startDetached(entry_parts::shareText(shareText(*m_proverb, entry_parts::websiteLink())), QStringLiteral("share a proverb"));
    }, this);
    m_share->setObjectName(QStringLiteral("shareChip"));
    actions->addWidget(m_save);
    actions->addSpacing(8);
    actions->addWidget(m_share);
    layout->addLayout(actions);
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this, [this] { build(); });
    connect(m_proverb.get(), &Proverb::changed, this, [this] { build(); });
    build();
}

void ProverbWidget::build()
{
    // The flag follows the favourites in memory, whatever it held before.
    m_proverb->setIsSaved(Proverb::isInFavourites(QString::number(m_proverb->id())));
    m_builtColor = entry_parts::textColor(this);
    const std::optional<QString> translation = translationOf(*m_proverb);
    // An empty translation is treated like none and hides the line.
    const bool shown = translation && !translation->isEmpty();
    m_translation->setVisible(shown);
    m_translation->setText(shown ? *translation : QString());
    const bool saved = m_proverb->isSaved();
    // Both chip colours are set again each time, since build also runs after a theme change.
    m_save->setColor(entry_parts::primaryColor(this));
    m_share->setColor(entry_parts::primaryColor(this));
    entry_parts::showSaved(m_save, saved);
    m_share->setText(localization::tr(QStringLiteral("share")));
}

void ProverbWidget::changeEvent(QEvent *event)
{
    // The base handler runs first. m_save is null until the constructor has made the chips, so an
    // early palette change skips build, and so does one that leaves the text colour unchanged.
    QFrame::changeEvent(event);
    // A new theme: the chips drawn in the old primary colour are redone.
    if (event->type() == QEvent::PaletteChange && m_save && entry_parts::textColor(this) != m_builtColor)
        build();
}

void ProverbWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    entry_parts::paintEntryFrame(p, this, 14);
}

void ProverbWidget::onSaveTapped()
{
    // The light haptic impact of a touch screen has nothing to drive on this host.
    const QString id = QString::number(m_proverb->id());
    if (!m_proverb->isSaved()) {
        // Not awaited: the card shows the proverb saved at once.
        engine::startDetached(CloudFunctionsRepository::instance().saveUserFavouriteData(entry_parts::signedInEmail(), UserFavourites::Proverbs, id),
                              QStringLiteral("save a proverb"));
        Globals::userFavourites().addFavourite(UserFavourites::Proverbs, id);
        m_proverb->changeIsSaved(true);
        build();
        return;
    }
    // One confirmation at a time for this card.
    if (m_confirming)
        return;
    // Cleared by the done callback, which also redraws the chip.
    m_confirming = true;
    // The callback checks this pointer, as the card may be destroyed before the dialog is
    // answered.
    QPointer<ProverbWidget> self(this);
    engine::startDetached(removeAfterConfirmation(self, m_proverb,
                                                  [self] {
                                                      if (!self)
                                                          return;
                                                      self->m_confirming = false;
                                                      self->build();
                                                  }),
                          QStringLiteral("remove a proverb"));
}

QString ProverbWidget::shareText(const Proverb &proverb, const QString &link)
{
    const std::optional<QString> translation = translationOf(proverb);
    // Example: text A with no translation and link L gives A, four line breaks, then L, since the
    // missing translation becomes empty text.
    return proverb.kic() + QStringLiteral("\n\n") + translation.value_or(QString()) + QStringLiteral("\n\n") + link;
}
