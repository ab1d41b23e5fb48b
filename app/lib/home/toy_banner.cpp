/*
 * Paints and drives the toy banner. A tap asks the user's region in a dialog and opens the website
 * or the marketplace link from the settings. A long press asks for confirmation, then stores
 * showBanner as false and calls the hide callback. Painting is timed by elapsed(): the box and
 * device grow over the first 800 ms, a sweep runs from 800 to 2000, and the right column fades in
 * from 770 to 1200. The three pictures are loaded into the pixmap cache ahead of time, so painting
 * finds them there.
 */
#include "lib/home/toy_banner.h"

#include "engine/task_helpers.h"
#include "lib/core/preference_keys.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/home/banner_links.h"
#include "packages/localization/localization.h"
#include "packages/preferences/shared_preferences.h"
#include "packages/router/root_navigator.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using home::PaintedText;

namespace {

PaintedText::Look subtitleLook()
{
    return PaintedText::Look{.size = 11, .italic = true, .alignment = Qt::AlignHCenter, .maxLines = 2};
}

// The region travels through the route's pop value as an int; in enum order None is 0, Europe 1
// and Cis 2.
enum class Region { None, Europe, Cis };

// "whereAreYouLocated" with "europe" and "СНГ"; a click beside it answers nothing.
QCoro::Task<Region> askRegion()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // With no navigator there is no dialog, and the answer is None, so nothing opens.
    if (!navigator)
        co_return Region::None;
    auto *dialog = new QFrame;
    dialog->setObjectName(QLatin1String(ToyBanner::kRegionDialogName));
    dialog->setAutoFillBackground(true);
    dialog->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->setSpacing(8);
    auto *title = new QLabel(localization::tr(QStringLiteral("whereAreYouLocated")), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    title->setWordWrap(true);
    layout->addWidget(title);
    // The buttons are in place before the dialog is shown, so that it is measured with them.
    const std::pair<const char *, Region> choices[] = {{"europe", Region::Europe}, {"СНГ", Region::Cis}};
    QList<std::pair<QPushButton *, int>> buttons;
    for (const auto &[key, region] : choices) {
        auto *button = new QPushButton(localization::tr(QString::fromUtf8(key)), dialog);
        button->setObjectName(region == Region::Europe ? QStringLiteral("regionEurope") : QStringLiteral("regionCis"));
        button->setProperty("themeRole", QStringLiteral("textButton"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(button, 0, Qt::AlignLeft);
        buttons.append({button, int(region)});
    }
    QPointer<router::Route> route = navigator->showDialog(dialog, QLatin1String(ToyBanner::kRegionDialogName));
    QPointer<router::RootNavigator> nav = navigator;
    for (const auto &[button, answer] : buttons) {
        // Both the navigator and the route are checked, because the route may already have been
        // popped by a click outside or the navigator may be gone.
        QObject::connect(button, &QPushButton::clicked, dialog, [nav, route, answer = answer] {
            if (nav && route)
                nav->popRoute(route, answer);
        });
    }
    const QVariant answer = co_await router::Route::popped(route);
    // Example: the Europe button pops 1, which gives Region::Europe. A pop with no int, such as a
    // click outside, gives None.
    co_return answer.typeId() == QMetaType::Int ? Region(answer.toInt()) : Region::None;
}

QCoro::Task<> websiteDialog()
{
    QCoro::Task<Region> asking = askRegion();
    const Region region = co_await std::move(asking);
    // The dialog is closed by now; the link opens without being waited for.
    if (region == Region::Europe)
        home::openLink(&AppSettings::toyWebsiteUrl);
    else if (region == Region::Cis)
        home::openLink(&AppSettings::toyMarketplaceUrl);
}

QCoro::Task<> hideConfirmation(std::function<void(bool)> onHide)
{
    ConfirmationDialog dialog = ConfirmationDialog::yesNo(QLatin1String(ToyBanner::kHideDialogName),
                                                          localization::tr(QStringLiteral("delete")),
                                                          localization::tr(QStringLiteral("areYouSure")));
    QCoro::Task<bool> asking = showConfirmationDialog(std::move(dialog));
    const bool hide = co_await std::move(asking);
    // Answering no leaves the preference and the banner as they are.
    if (!hide)
        co_return;
    // The preference write is not awaited, and onHide runs even when no store is registered.
    if (preferences::SharedPreferences *store = sharedPreferences())
        engine::startDetached(store->setBool(prefkeys::kShowBanner, false),
                              QStringLiteral("banner hidden"));
    if (onHide)
        onHide(false);
}

} // namespace

ToyBanner::ToyBanner(std::function<void(bool)> onHide, QWidget *parent)
    : BannerFrame(parent)
    , m_onHide(std::move(onHide))
    , m_images{QStringLiteral("images/toy_banner/device.png"), QStringLiteral("images/toy_banner/title.png"),
               QStringLiteral("images/toy_banner/box.png")}
{
    setObjectName(QStringLiteral("ToyBanner"));
    // Long presses are enabled on this banner only, so holding it opens the hide confirmation
    // instead of ending in a tap.
    setLongPressEnabled(true);
    precacheImages();
    // A tap anywhere, the pill included, asks for the region.
    connect(this, &BannerFrame::tapped, this, [this] { showWebsiteDialog(); });
    connect(this, &BannerFrame::longPressed, this, [this] { showHideConfirmationDialog(); });
}

void ToyBanner::precacheImages()
{
    // The returned pixmaps are discarded; the point is to fill the cache before the first paint.
    for (const QString &image : m_images)
        home::assetPixmap(image);
}

void ToyBanner::changeEvent(QEvent *event)
{
    BannerFrame::changeEvent(event);
    // A palette or parent change loads the pictures into the cache again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        precacheImages();
}

void ToyBanner::showWebsiteDialog()
{
    engine::startDetached(websiteDialog(), QStringLiteral("toy banner region"));
}

void ToyBanner::showHideConfirmationDialog()
{
    engine::startDetached(hideConfirmation(m_onHide), QStringLiteral("toy banner hiding"));
}

void ToyBanner::paintContent(QPainter &p, const QRect &frame)
{
    // Every effect below is timed from this single value, so after finishEntrance all of them are
    // complete.
    const int t = elapsed();
    const QPixmap device = home::assetPixmap(m_images[0]);
    const QPixmap titleImage = home::assetPixmap(m_images[1]);
    const QPixmap box = home::assetPixmap(m_images[2]);

    // The pictures' box, 160 wide on the left; the column takes the rest.
    const QRect inner = frame.adjusted(16, 8, -16, -8);
    const QRect left(inner.left(), inner.top(), 160, inner.height());

    // The box behind, drawn at 0.9 and growing from nothing over 800 ms.
    const QPointF centre = QRectF(left).center();
    const double boxGrow = home::progress(t, 0, 800);
    if (!box.isNull() && boxGrow > 0) {
        // The drawn size is the picture's logical size times 0.9 times the growth. Example: a
        // 200-pixel picture at device pixel ratio 2, at 400 ms, gives 200 × 0.9 × 0.5 / 2 = 45.
        const QSizeF s = QSizeF(box.size()) * 0.9 * boxGrow / box.devicePixelRatio();
        p.drawPixmap(QRectF(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height()), box, QRectF(box.rect()));
    }
    // The device in front, at 0.8 with 4 above it, fading and growing, then one sweep.
    const double deviceGrow = home::progress(t, 0, 800);
    if (!device.isNull() && deviceGrow > 0) {
        const QSizeF s = QSizeF(device.size()) * 0.8 * deviceGrow / device.devicePixelRatio();
        const QRectF at(centre.x() - s.width() / 2, centre.y() - s.height() / 2 + 2, s.width(), s.height());
        p.save();
        p.setOpacity(deviceGrow);
        p.drawPixmap(at, device, QRectF(device.rect()));
        p.restore();
        QPainterPath clip;
        clip.addRoundedRect(at, 8, 8);
        // The sweep runs from 800 to 2000 ms and ends exactly at kEntranceMs, clipped to the
        // device's rect with corners of 8.
        paintSweep(p, at, home::progress(t, 800, 1200), clip);
    }

    const Column c = column(frame);
    p.save();
    // The three column parts fade in over 300 ms each, starting at 770 (title), 800 (line) and 900
    // (pill).
    p.setOpacity(home::progress(t, 770, 300));
    if (!titleImage.isNull())
        p.drawPixmap(c.title, titleImage);
    p.restore();
    p.save();
    p.setOpacity(home::progress(t, 800, 300));
    // The subtitle is drawn in the theme's text colour at half opacity.
    PaintedText::paint(p, c.line, localization::tr(QStringLiteral("toyBannerSubtitle")), subtitleLook(), home::withOpacity(textColor(), 0.5), this);
    p.restore();
    paintPill(p, c.pill.topLeft(), home::progress(t, 900, 300));
}

ToyBanner::Column ToyBanner::column(const QRect &frame) const
{
    // The title picture 180 wide, 6 below it the line, 8 below that the pill.
    const QRect inner = frame.adjusted(16, 8, -16, -8);
    const QRect right(inner.left() + 160, inner.top(), inner.width() - 160, inner.height());
    const QPixmap titleImage = home::assetPixmap(m_images[1]);
    const int width = right.width();
    // A column narrower than 180 shrinks the title to fit it.
    const int titleWidth = qMin(180, width);
    // The height follows the picture's aspect ratio at the title width, with 36 when the picture
    // is missing. Example: 360 × 72 at width 180 gives 36. qMax keeps the division off zero.
    const int titleHeight = titleImage.isNull() ? 36 : titleImage.height() * titleWidth / qMax(1, titleImage.width());
    const int lineHeight = PaintedText::measure(localization::tr(QStringLiteral("toyBannerSubtitle")), subtitleLook(), this, width);
    const QSize pill = pillSize();
    const int total = titleHeight + 6 + lineHeight + 8 + pill.height();
    // The stack is centred vertically, and it starts at the top when it is taller than the column.
    const int y = right.top() + qMax(0, (right.height() - total) / 2);
    Column c;
    c.title = QRect(right.left() + (width - titleWidth) / 2, y, titleWidth, titleHeight);
    // QRect::bottom is top + height − 1, hence the + 1 before each gap.
    c.line = QRect(right.left(), c.title.bottom() + 1 + 6, width, lineHeight);
    // The pill is centred horizontally in the column, 8 below the line.
    c.pill = QRect(QPoint(right.left() + (width - pill.width()) / 2, c.line.bottom() + 1 + 8), pill);
    return c;
}
