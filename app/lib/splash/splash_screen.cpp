/*
 * Shows the logo and title centred on the page while the signed-in user's data loads, then
 * replaces the splash with the tab shell. The constructor builds the column, attaches a
 * SplashEffect to it and starts _initApp detached. The first show starts a one-second animation
 * whose value drives the effect's scale and shimmer. _initApp runs the load and the minimum delay
 * together, records failure through _initUserInfo, and navigates only while the scaffold is alive,
 * not yet navigated and still on a route.
 */
#include "lib/splash/splash_screen.h"

#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"
#include "packages/icons/tinted_svg.h"
#include "packages/router/root_navigator.h"

#include <QDebug>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorotimer.h>

#include <cmath>
#include <exception>

namespace {

// The logo drawn in the primary colour at a fixed width.
class SplashLogo : public QWidget {
public:
    SplashLogo(int width, QWidget *parent)
        : QWidget(parent)
        , m_renderer(new QSvgRenderer(engine::Engine::instance()->assetPath(QStringLiteral("images/logo.svg")), this))
    {
        setObjectName(QStringLiteral("splashLogo"));
        // An invalid SVG counts as 1×1, so the logo becomes a square of the given width; otherwise
        // the height keeps the source's aspect, e.g. width 100 on a 200×80 source gives 100×40.
        const QSize source = m_renderer->isValid() ? m_renderer->defaultSize() : QSize(1, 1);
        setFixedSize(width, source.width() > 0 ? width * source.height() / source.width() : width);
    }
    bool isValid() const { return m_renderer->isValid(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The tint is applied at paint time from the palette's highlight colour at the device
        // pixel ratio, so a palette change shows on the next repaint.
        painter.drawPixmap(0, 0, tintedSvg(*m_renderer, width(), palette().color(QPalette::Highlight), devicePixelRatioF()));
    }

private:
    QSvgRenderer *m_renderer;
};

// The light band of the shimmer: white at half opacity, tilted by 15 degrees.
constexpr double kShimmerAngle = M_PI / 12;
const QColor kShimmerColor = QColor(255, 255, 255, 128);

} // namespace

QCoro::Task<> SplashServices::timerDelay(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    // QCoro's own wait for a timer: its wait for any signal hands the slot the private
    // signal's tag as a reference to nothing (undefined behaviour), as the queued call
    // carries no argument for it.
    co_await timer;
}

SplashEffect::SplashEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void SplashEffect::setProgress(double progress)
{
    m_progress = qBound(0.0, progress, 1.0);
    update();
}

void SplashEffect::draw(QPainter *painter)
{
    QPoint offset;
    // A null source draws nothing at all for this frame.
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    if (pixmap.isNull())
        return;
    const qreal dpr = pixmap.devicePixelRatio();
    const QSizeF size = QSizeF(pixmap.size()) / dpr;
    // At progress 1 the band is skipped, so the finished content is drawn without light.
    if (m_progress < 1.0) {
        // The band runs from beyond the left edge to beyond the right edge; only the
        // content's own pixels take its light.
        QPainter band(&pixmap);
        band.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        const double w = size.width();
        // The band's peak moves from x = -w at progress 0, through 0 at 0.5, towards w near 1;
        // with w = 200 and progress 0.25 it sits at -100, fading to clear w/2 to either side along
        // the 15-degree direction.
        const double x = -w + 2 * w * m_progress;
        const QPointF dir(std::cos(kShimmerAngle), std::sin(kShimmerAngle));
        const QPointF start = QPointF(x, 0) - dir * (w / 2);
        const QPointF end = QPointF(x, 0) + dir * (w / 2);
        QLinearGradient gradient(start, end);
        QColor clear = kShimmerColor;
        clear.setAlpha(0);
        gradient.setColorAt(0.0, clear);
        gradient.setColorAt(0.5, kShimmerColor);
        gradient.setColorAt(1.0, clear);
        band.fillRect(QRectF(QPointF(0, 0), size), gradient);
    }
    painter->save();
    const QRectF target(offset, size);
    // Scaling about the target's centre: since scale() equals progress, the content grows from its
    // middle, half size at 0.5 and invisible at 0.
    painter->translate(target.center());
    painter->scale(scale(), scale());
    painter->translate(-target.center());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

SplashScaffold::SplashScaffold(SplashServices services, QWidget *parent)
    : QWidget(parent)
    , m_column(new QWidget(this))
    , m_effect(new SplashEffect(this))
    , m_effects(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SplashScaffold"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_column->setObjectName(QStringLiteral("splashColumn"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    auto *logo = new SplashLogo(kLogoWidth, m_column);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto *title = new QLabel(kTitle, m_column);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setForegroundRole(QPalette::Highlight);
    // The title's own face when installed; otherwise the theme's family.
    const QString family = QFontDatabase::hasFamily(kTitleFamily) ? QStringLiteral("font-family: \"%1\"; ").arg(kTitleFamily) : QString();
    title->setStyleSheet(QStringLiteral("QLabel { %1font-size: %2px; }").arg(family).arg(kTitleSize));
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addStretch(1);
    page->addWidget(m_column, 0, Qt::AlignCenter);
    page->addStretch(1);

    // The effect starts at progress 0, that is scale 0, so the column stays invisible until the
    // animation runs on the first show.
    m_column->setGraphicsEffect(m_effect);
    m_effects->setDuration(kEffectDurationMs);
    m_effects->setStartValue(0.0);
    m_effects->setEndValue(1.0);
    connect(m_effects, &QVariantAnimation::valueChanged, m_effect, [this](const QVariant &value) { m_effect->setProgress(value.toDouble()); });

    // Loading starts at construction, not on show; the coroutine holds only a QPointer, so it can
    // tell if the scaffold is deleted before it ends.
    engine::startDetached(_initApp(QPointer<SplashScaffold>(this), std::move(services)), QStringLiteral("splash screen"));
}

void SplashScaffold::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the animation; hiding and showing again does not replay it.
    if (!m_effectsStarted) {
        m_effectsStarted = true;
        m_effects->start();
    }
}

bool SplashScaffold::isMounted() const
{
    const router::RootNavigator *navigator = router::RootNavigator::of(this);
    return navigator && navigator->routeOf(this);
}

QCoro::Task<> SplashScaffold::_initUserInfo(QPointer<SplashScaffold> self, std::function<QCoro::Task<bool>()> load)
{
    // Starts as failed so that an exception from load() leaves it true; a returned false counts as
    // failure too.
    bool failed = true;
    try {
        failed = !(co_await load());
    } catch (const std::exception &e) {
        qWarning().noquote() << "Loading the user's data failed:" << e.what();
    } catch (...) {
        qWarning() << "Loading the user's data failed";
    }
    if (self)
        self->_loadingFailed = failed;
}

QCoro::Task<> SplashScaffold::_initApp(QPointer<SplashScaffold> self, SplashServices services)
{
    // Both run together: the splash shows for the longer of the two.
    QCoro::Task<> loading = _initUserInfo(self, services.loadUserInfo);
    QCoro::Task<> waiting = services.delay(kMinimumDuration);
    // Awaiting one after the other still gives the longer of the two: a 400 ms load with the 1500
    // ms delay navigates after about 1.5 s, while a 3 s load navigates after about 3 s.
    co_await std::move(loading);
    co_await std::move(waiting);
    if (!self || self->_navigated || !self->isMounted())
        co_return;
    // Marked before navigating, so any later run of this path stops at the guard above.
    self->_navigated = true;
    router::RootNavigator *navigator = router::RootNavigator::of(self);
    // Read before pushReplacement, as replacing the route may remove the scaffold; for the same
    // reason, the signal is sent only if self still points to it.
    const bool failed = self->_loadingFailed;
    navigator->pushReplacement(kTabPath);
    if (failed)
        Utils::showNoInternetConnectionSnackbar();
    if (self)
        Q_EMIT self->navigated();
}

SplashScreen::SplashScreen(SplashServices services, QWidget *parent)
    : QWidget(parent)
    , m_scaffold(new SplashScaffold(std::move(services), this))
{
    setObjectName(QStringLiteral("SplashScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}
