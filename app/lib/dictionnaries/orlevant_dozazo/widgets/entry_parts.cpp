#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "lib/core/app_settings.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/card_frame.h"
#include "lib/dictionnaries/widgets/loading_indicators.h"
#include "packages/localization/localization.h"
#include "plugins/channel_names.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace entry_parts {

QString rgba(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qBound(0, int(std::lround(color.alpha() * opacity)), 255));
}

QColor primaryColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QColor textColor(const QWidget *widget)
{
    const QColor c = widget->palette().color(QPalette::WindowText);
    return c.isValid() ? c : QColor(Qt::white);
}

void styleLabel(QLabel *label, int size, int weight, const QColor &color, double opacity, bool italic)
{
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;%4 background: transparent;")
                             .arg(size)
                             .arg(weight)
                             .arg(rgba(color, opacity), italic ? QStringLiteral(" font-style: italic;") : QString()));
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(qBound(0.0, color.alphaF() * opacity, 1.0)));
    return color;
}

QFont lookFont(const QFont &base, int size, int weight, bool italic)
{
    QFont f = base;
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

CardText::CardText(const QString &text, Look look, QWidget *parent)
    : LineHeightLabel(text, look.lineHeight, parent)
    , m_look(look)
{
}

QFont CardText::textFont() const
{
    return lookFont(font(), m_look.size, m_look.weight);
}

QColor CardText::textColour() const
{
    return faded(textColor(this), m_look.opacity);
}

void paintEntryFrame(QPainter &painter, const QWidget *card, int radius)
{
    const QColor text = textColor(card);
    card_frame::paint(painter, card->rect(), faded(text, 0.04), faded(text, 0.08), radius);
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

namespace {

QPainterPath glyphPath(Glyph glyph, double s)
{
    QPainterPath path;
    switch (glyph) {
    case Glyph::BookmarkOutline:
    case Glyph::Bookmark: {
        const double l = s * 0.25, r = s * 0.75, t = s * 0.12, b = s * 0.9;
        path.moveTo(l, t);
        path.lineTo(r, t);
        path.lineTo(r, b);
        path.lineTo(s * 0.5, b - s * 0.2);
        path.lineTo(l, b);
        path.closeSubpath();
        break;
    }
    case Glyph::Share: {
        const double d = s * 0.24;
        path.addEllipse(QPointF(s * 0.74, s * 0.22), d / 2, d / 2);
        path.addEllipse(QPointF(s * 0.26, s * 0.5), d / 2, d / 2);
        path.addEllipse(QPointF(s * 0.74, s * 0.78), d / 2, d / 2);
        break;
    }
    case Glyph::Info:
        path.addEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        break;
    case Glyph::BackArrow:
        path.moveTo(s * 0.8, s * 0.5);
        path.lineTo(s * 0.2, s * 0.5);
        path.moveTo(s * 0.45, s * 0.25);
        path.lineTo(s * 0.2, s * 0.5);
        path.lineTo(s * 0.45, s * 0.75);
        break;
    case Glyph::ForwardArrow:
        path.moveTo(s * 0.38, s * 0.22);
        path.lineTo(s * 0.65, s * 0.5);
        path.lineTo(s * 0.38, s * 0.78);
        break;
    }
    return path;
}

} // namespace

QIcon glyphIcon(Glyph glyph, const QColor &color, int size)
{
    // Every card asks for the same few icons: each is drawn once.
    static QHash<QString, QIcon> drawn;
    const QString key = QStringLiteral("%1/%2/%3").arg(int(glyph)).arg(color.rgba()).arg(size);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;

    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QPainterPath path = glyphPath(glyph, s);
    QPen pen(color, qMax(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case Glyph::Bookmark:
        p.fillPath(path, color);
        break;
    case Glyph::Share:
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.74, s * 0.22));
        p.drawLine(QPointF(s * 0.26, s * 0.5), QPointF(s * 0.74, s * 0.78));
        p.fillPath(path, color);
        break;
    case Glyph::Info:
        p.setPen(pen);
        p.drawPath(path);
        p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.7));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.31), s * 0.05, s * 0.05);
        break;
    default:
        p.setPen(pen);
        p.drawPath(path);
        break;
    }
    p.end();
    const QIcon icon(pixmap);
    if (drawn.size() > 256)
        drawn.clear();
    drawn.insert(key, icon);
    return icon;
}

ActionChip::ActionChip(Glyph glyph, const QString &label, const QColor &color, Look look, std::function<void()> action,
                       QWidget *parent)
    : QPushButton(parent)
    , m_glyph(glyph)
    , m_color(color)
    , m_look(look)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(look.iconSize, look.iconSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIcon(glyphIcon(m_glyph, m_color, m_look.iconSize));
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
}

QFont ActionChip::labelFont() const
{
    return lookFont(font(), m_look.labelSize, 600);
}

QSize ActionChip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    int width = 2 * m_look.paddingX + m_look.iconSize;
    if (!text().isEmpty())
        width += m_look.spacing + metrics.horizontalAdvance(text());
    return {width, 2 * m_look.paddingY + qMax(m_look.iconSize, metrics.height())};
}

bool ActionChip::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    // The window's style sheet gives raised buttons a minimum height when it polishes
    // them; the chip is as high as its own content.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setMinimumSize(0, 0);
    return handled;
}

void ActionChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ripple of a touch: the chip darkens while pressed.
    p.setPen(hasFocus() ? QPen(faded(m_color, 0.5), 1) : Qt::NoPen);
    p.setBrush(faded(m_color, isDown() ? 0.22 : 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const int iconTop = (height() - m_look.iconSize) / 2;
    icon().paint(&p, QRect(m_look.paddingX, iconTop, m_look.iconSize, m_look.iconSize));
    if (!text().isEmpty()) {
        p.setFont(labelFont());
        p.setPen(m_color);
        const int left = m_look.paddingX + m_look.iconSize + m_look.spacing;
        p.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void ActionChip::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    setIcon(glyphIcon(glyph, m_color, m_look.iconSize));
}

void ActionChip::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    setIcon(glyphIcon(m_glyph, m_color, m_look.iconSize));
    update();
}

QWidget *loadingRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("loadingRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new FourRotatingDots(30, row), 0, Qt::AlignCenter);
    return row;
}

void animateEntrance(QWidget *row, int position)
{
    auto *opacity = new QGraphicsOpacityEffect(row);
    opacity->setOpacity(0.0);
    row->setGraphicsEffect(opacity);
    const QMargins base = row->contentsMargins();
    row->setContentsMargins(base.left(), base.top() + 50, base.right(), qMax(0, base.bottom() - 50));
    auto *animation = new QVariantAnimation(row);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(375);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<QWidget> guard(row);
    QObject::connect(animation, &QVariantAnimation::valueChanged, row, [guard, opacity, base](const QVariant &value) {
        if (!guard)
            return;
        const double t = value.toDouble();
        opacity->setOpacity(t);
        const int offset = int(std::lround(50 * (1.0 - t)));
        guard->setContentsMargins(base.left(), base.top() + offset, base.right(), base.bottom());
    });
    QObject::connect(animation, &QVariantAnimation::finished, row, [guard] {
        if (guard)
            guard->setGraphicsEffect(nullptr);
    });
    QTimer::singleShot(position * 375 / 6, animation, [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
}

void GradientBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    QColor top = primaryColor(this);
    top.setAlphaF(0.15f);
    QColor bottom = palette().color(QPalette::Window);
    bottom.setAlphaF(0.10f);
    gradient.setColorAt(0.1, top);
    gradient.setColorAt(0.4, bottom);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.fillRect(rect(), gradient);
}

QLabel *coverImage(const QString &asset, int height, int radius, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("coverImage"));
    QPixmap source(engine::Engine::instance()->assetPath(asset));
    const int width = source.isNull() ? height * 2 / 3 : qMax(1, source.width() * height / qMax(1, source.height()));
    const qreal ratio = 2.0;
    QPixmap rounded(QSize(width, height) * ratio);
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width, height), radius, radius);
    p.setClipPath(clip);
    if (source.isNull())
        p.fillRect(QRectF(0, 0, width, height), QColor(128, 128, 128, 60));
    else
        p.drawPixmap(QRectF(0, 0, width, height), source, QRectF(source.rect()));
    p.end();
    label->setPixmap(rounded);
    label->setFixedSize(width, height);
    return label;
}

QCoro::Task<> shareText(QString text)
{
    QVariantMap args;
    args.insert(QStringLiteral("text"), text);
    const engine::MethodChannel channel(channels::kShare);
    co_await channel.invokeMethod(QStringLiteral("share"), std::move(args));
}

QString websiteLink()
{
    try {
        return AppSettings::get().websiteUrl;
    } catch (const AppSettingsException &e) {
        qWarning().noquote() << "no web-site link to share:" << e.what();
        return {};
    }
}

QString signedInEmail()
{
    return Globals::signedInUser ? Globals::signedInUser->email : QString();
}

void showSaved(ActionChip *chip, bool saved)
{
    chip->setGlyph(saved ? Glyph::Bookmark : Glyph::BookmarkOutline);
    chip->setText(localization::tr(saved ? QStringLiteral("saved") : QStringLiteral("save")));
}

} // namespace entry_parts
