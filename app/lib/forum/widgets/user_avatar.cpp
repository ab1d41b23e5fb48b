/*
 * Builds a user's avatar from nothing but an optional name. The initials are cut at grapheme
 * boundaries, so a letter with combining marks or an emoji counts as one character. The circle's
 * colour is one of the ten palette entries, chosen by an FNV-1a hash of the name. The static paint
 * draws both into any painter, and paintEvent calls it at the widget's centre. Clicks emit clicked
 * only after setClickable(true).
 */
#include "lib/forum/widgets/user_avatar.h"

#include "lib/core/theme/theme_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// The first `count` user-perceived characters of the text.
QString firstCharacters(const QString &text, int count)
{
    // The finder starts at 0. Each toNextBoundary moves to the end of one user-perceived character
    // and returns -1 past the end, so a short text yields all of itself.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

int characterCount(const QString &text)
{
    // Counts graphemes the same way, one per boundary reached.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

} // namespace

const std::array<QColor, 10> &UserAvatar::palette()
{
    static const std::array<QColor, 10> colours{
        QColor(0x1A, 0xBC, 0x9C), QColor(0x2E, 0xCC, 0x71), QColor(0x34, 0x98, 0xDB), QColor(0x9B, 0x59, 0xB6),
        QColor(0xE6, 0x7E, 0x22), QColor(0xE7, 0x4C, 0x3C), QColor(0x16, 0xA0, 0x85), QColor(0x27, 0xAE, 0x60),
        QColor(0x29, 0x80, 0xB9), QColor(0x8E, 0x44, 0xAD),
    };
    return colours;
}

UserAvatar::UserAvatar(std::optional<QString> name, double radius, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_radius(radius)
{
    setFixedSize(sizeHint());
    // A translucent background lets the square's corners outside the circle show what is beneath.
    setAttribute(Qt::WA_TranslucentBackground);
}

void UserAvatar::setName(std::optional<QString> name)
{
    m_name = std::move(name);
    update();
}

QString UserAvatar::_initials(const std::optional<QString> &name)
{
    const QString trimmed = name ? name->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
    // For example, "  ada  lovelace " splits into "ada" and "lovelace", which gives "AL".
    if (words.size() >= 2)
        return (firstCharacters(words[0], 1) + firstCharacters(words[1], 1)).toUpper();
    const QString &word = words.first();
    // With one word, "bo" gives "BO" and "x" gives "X". A lone emoji stays whole rather than being
    // split into surrogate halves.
    return firstCharacters(word, characterCount(word) < 2 ? 1 : 2).toUpper();
}

quint32 UserAvatar::stableHash(const QString &text)
{
    // The FNV-1a offset basis. Each UTF-16 unit is XORed in and then multiplied by the 32-bit FNV
    // prime, wrapping modulo 2^32, so the result depends only on the text.
    quint32 h = 2166136261u;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

QColor UserAvatar::_backgroundColorFromName(const std::optional<QString> &name)
{
    // Without a name the hash is 0, which picks palette entry 0.
    const quint32 h = name ? stableHash(*name) : 0u;
    // For example, a hash of 23 picks index 3.
    return palette()[h % 10u];
}

QSize UserAvatar::sizeHint() const
{
    // Rounded up so that a fractional radius still fits: a radius of 22.3 gives a side of 45.
    const int side = int(std::ceil(m_radius * 2));
    return {side, side};
}

void UserAvatar::paint(QPainter &p, const QPointF &centre, double radius, const std::optional<QString> &name)
{
    // save and restore leave the caller's pen, brush, font and hints as they were, since cards
    // paint other things with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_backgroundColorFromName(name));
    p.drawEllipse(centre, radius, radius);
    QFont font(kAppFontFamily);
    // The letters are 0.8 of the radius in pixels, with a minimum of 1; a radius of 45 gives 36
    // px.
    font.setPixelSize(std::max(1, int(std::lround(radius * 0.8))));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), Qt::AlignCenter, _initials(name));
    p.restore();
}

void UserAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPointF(width() / 2.0, height() / 2.0), m_radius, m_name);
}

void UserAvatar::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void UserAvatar::mousePressEvent(QMouseEvent *event)
{
    if (!m_clickable)
        return QWidget::mousePressEvent(event);
    // Accepting the press keeps it from passing to the parent, and the release then comes here.
    event->accept();
}

void UserAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_clickable)
        return QWidget::mouseReleaseEvent(event);
    // A click counts only when the left button is released inside the widget, so dragging off the
    // avatar cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}
