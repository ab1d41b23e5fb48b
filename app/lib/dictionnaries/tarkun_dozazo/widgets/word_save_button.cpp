/*
 * A bookmark button for three kinds of entries. Each public constructor packs its entry's id,
 * favourite type and saved flag into functions and hands them to the private one, so the rest of
 * the code is the same for every kind. A tap shrinks the icon, waits for a short bounce, then
 * either saves at once or asks before removing. m_busy holds off further taps until that is done.
 * The entry's notifier repaints the icon whenever its flag changes.
 */
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_save_button.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/dictionnaries/widgets/remove_from_favourites_dialog.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

// The lambdas hold a raw pointer to the entry, whose lifetime the shared_ptr kept in m_entry ties
// to the button's.
WordSaveButton::WordSaveButton(std::shared_ptr<TarkunWord> entry, QWidget *parent)
    : WordSaveButton(entry, entry->notifier(), entry->id(), UserFavourites::TarkunWords, [e = entry.get()] { return e->isSaved(); },
                     [e = entry.get()](bool saved) { e->changeIsSaved(saved); }, parent)
{
}

WordSaveButton::WordSaveButton(std::shared_ptr<DunhaverWord> entry, QWidget *parent)
    : WordSaveButton(entry, entry->notifier(), entry->id(), UserFavourites::DunhaverWords, [e = entry.get()] { return e->isSaved(); },
                     [e = entry.get()](bool saved) { e->changeIsSaved(saved); }, parent)
{
}

WordSaveButton::WordSaveButton(std::shared_ptr<CustomWord> entry, QWidget *parent)
    : WordSaveButton(entry, entry->notifier(), entry->id(), UserFavourites::CustomWords, [e = entry.get()] { return e->isSaved(); },
                     [e = entry.get()](bool saved) { e->changeIsSaved(saved); }, parent)
{
}

WordSaveButton::WordSaveButton(std::shared_ptr<const void> entry, ChangeNotifier *notifier, qint64 id, int type,
                               std::function<bool()> isSaved, std::function<void(bool)> changeIsSaved, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(std::move(entry))
    , m_id(id)
    , m_type(type)
    , m_isSaved(std::move(isSaved))
    , m_changeIsSaved(std::move(changeIsSaved))
{
    setObjectName(QStringLiteral("wordSaveButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // Every view of this entry follows its flag.
    connect(notifier, &ChangeNotifier::changed, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, &WordSaveButton::tapped);
}

void WordSaveButton::tapped()
{
    // This ignores taps during the bounce and while the removal dialog is open.
    if (m_busy)
        return;
    m_busy = true;
    m_scale = 0.9;
    update();
    // The flag is read at tap time, so the action after the bounce matches the icon the user
    // tapped.
    const bool saved = isSaved();
    QTimer::singleShot(saved ? kSavedBounceMs : kUnsavedBounceMs, this, [this, saved] {
        m_scale = 1.0;
        update();
        if (saved) {
            // The coroutine runs on its own, so m_busy is cleared at its end rather than here.
            engine::startDetached(confirmRemoval(), QStringLiteral("removing a favourite"));
        } else {
            save();
            m_busy = false;
        }
    });
}

QCoro::Task<> WordSaveButton::confirmRemoval()
{
    // The button may be deleted while the dialog is open. Everything needed afterwards is copied
    // before the co_await, and self is checked before m_busy is touched.
    QPointer<WordSaveButton> self(this);
    // The entry stays alive for the removal even if the card goes meanwhile.
    const std::shared_ptr<const void> keep = m_entry;
    const std::function<void(bool)> changeIsSaved = m_changeIsSaved;
    const qint64 id = m_id;
    const int type = m_type;
    const bool confirmed = co_await showRemoveFromFavouritesDialog(this);
    if (confirmed) {
        // The back-end call is made only when someone is signed in. The favourites in memory and
        // the entry's flag change in either case.
        if (Globals::signedInUser)
            engine::startDetached(CloudFunctionsRepository::instance().unSaveUserFavouriteData(
                                      Globals::signedInUser->email, type, QString::number(id)),
                                  QStringLiteral("removing a favourite"));
        else
            qWarning() << "favourites: nobody is signed in; the removal stays on this device";
        Globals::userFavourites().removeFavourite(type, QString::number(id));
        changeIsSaved(false);
    }
    if (self)
        self->m_busy = false;
}

void WordSaveButton::save()
{
    const QString id = QString::number(m_id);
    if (Globals::signedInUser)
        engine::startDetached(CloudFunctionsRepository::instance().saveUserFavouriteData(Globals::signedInUser->email, m_type, id),
                              QStringLiteral("saving a favourite"));
    else
        qWarning() << "favourites: nobody is signed in; the save stays on this device";
    Globals::userFavourites().addFavourite(m_type, id);
    m_changeIsSaved(true);
}

void WordSaveButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring is a circle of side min(width, height), centred. For the fixed 40 by 40 size, the
    // side is 40 and the radius 20.
    if (hasFocus()) {
        const qreal side = qMin(width(), height());
        const QRectF ring(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        paintFocusRing(p, this, ring, side / 2);
    }
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    // Translating to the centre first makes the 0.9 scale shrink the mark toward its middle rather
    // than toward the top-left corner.
    p.scale(m_scale, m_scale);
    // A bookmark 14 wide and 18 high with a notch at its foot.
    QPainterPath mark;
    mark.moveTo(-7, -9);
    mark.lineTo(7, -9);
    mark.lineTo(7, 9);
    // The notch point sits 5 above the foot corners at y = 9.
    mark.lineTo(0, 4);
    mark.lineTo(-7, 9);
    mark.closeSubpath();
    const QColor colour = palette().color(QPalette::WindowText);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The mark is filled when saved and outlined otherwise, in the palette's text colour so it
    // follows the theme.
    p.setBrush(isSaved() ? QBrush(colour) : QBrush(Qt::NoBrush));
    p.drawPath(mark);
}
