/*
 * Runs the poems screen: a bar with back, title, view-mode toggle and sort menu, a stacked body,
 * and a floating add button. Poems finds the PoemBloc on the first show that has a provider above
 * it. From then on it maps each bloc state to a spinner, an empty message, or a body: BuildSwiper
 * for cards or PoemListView for list rows. Each body asks the bloc for the next page in the
 * current order, the swiper on reaching its last card and the list near its bottom. New success
 * states are pushed into the live body through setPoems. A tap on a card or a row pushes the
 * full-screen list at that index. Switching mode rebuilds the body and fades a snapshot of the old
 * one over it.
 */
#include "lib/poems/poems_cards_screen/poems_screen.h"

#include "lib/core/utils/bidi_isolation.h"
#include "lib/core/theme/app_theme.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/icons.h"
#include "lib/core/utils/responsive.h"
#include "lib/core/utils/text_style.h"
#include "lib/core/utils/utils.h"
#include "lib/core/utils/wrapped_lines.h"
#include "lib/core/widgets/card_frame.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poem_submission/poem_submission_bottomsheet.h"
#include "lib/poems/poems_cards_screen/poem_container.h"
#include "lib/poems/poems_cards_screen/widgets/swiper.h"
#include "lib/poems/poems_fullscreen/poems_fullscreen_list.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/icons/forum_icons.h"
#include "packages/icons/poems_icons.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Row geometry in pixels; laidOut, boxRect and paintEvent all use these, so the measured height
// and the painted box agree.
constexpr int kSideMargin = 16;
constexpr int kFirstTop = 8;
constexpr int kRowGap = 10;
constexpr int kBottomRoom = 100;
constexpr int kRowPadding = 14;
constexpr int kArrowRoom = 30;
constexpr int kMetaHeight = 18;

QFont rowFont(int size, int weight)
{
    QFont font(kAppFontFamily);
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Each font is built once, on first use, and the same object serves both measuring in laidOut and
// drawing in paintEvent.
const QFont &titleFont()
{
    static const QFont font = rowFont(17, 700);
    return font;
}
const QFont &authorFont()
{
    static const QFont font = rowFont(14, 600);
    return font;
}
const QFont &excerptFont()
{
    static const QFont font = rowFont(13, 400);
    return font;
}
const QFont &metaFont()
{
    static const QFont font = rowFont(12, 500);
    return font;
}

// The round buttons of the bar: an icon in the text colour.
RoundIconButton *barButton(RoundIconButton::Painter painter, const QString &name, QWidget *parent)
{
    auto *button = new RoundIconButton(std::move(painter), 24, 40, parent);
    button->setObjectName(name);
    return button;
}

// Shows the old body over the new one while it fades out (the change between the
// cards and the list).
class FadeOut : public QWidget {
public:
    // Takes a snapshot and covers `over` with it. It is transparent to the mouse, so input already
    // reaches the new body underneath.
    FadeOut(QPixmap picture, QWidget *over)
        : QWidget(over)
        , m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->rect());
        // Opacity falls from 1 to 0 over kFadeMs, repainting on each step; when the animation
        // finishes, the widget schedules its own deletion.
        m_fade.setDuration(Poems::kFadeMs);
        m_fade.setStartValue(1.0);
        m_fade.setEndValue(0.0);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(&m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        show();
        // The overlay is raised because the new body is added to the page before this overlay, and
        // it must stay on top of it.
        raise();
        m_fade.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_fade.currentValue().toDouble());
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    QVariantAnimation m_fade;
};

// Without a navigator or a bloc nothing is pushed; the full-screen list gets the bloc, the start
// index and the order, so it pages in the same order.
void pushFullScreen(PoemBloc *bloc, int index, PoemFilter filter)
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator || !bloc)
        return;
    navigator->pushPage(new PoemsFullScreenList(bloc, index, filter), QStringLiteral("poemsFullScreen"));
}

} // namespace

// ---- PoemListRow ------------------------------------------------------------------------

PoemListRow::PoemListRow(std::shared_ptr<Poem> poem, bool first, QWidget *parent)
    : QWidget(parent)
    , m_poem(std::move(poem))
    , m_title(Utils::placePalotchkInString(m_poem->title()))
    , m_author(Utils::placePalotchkInString(m_poem->author()))
    , m_excerpt(excerptOf(m_poem->content()))
    , m_first(first)
{
    // The title, author and excerpt are fixed at construction; only the likes and the liked flag
    // are read live from the Poem.
    setObjectName(QStringLiteral("poemListRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Height-for-width lets the list ask each row how tall it is at a given width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The likes change in place (a like on the card or the page): repaint.
    connect(m_poem.get(), &Poem::changed, this, qOverload<>(&QWidget::update));
}

QString PoemListRow::excerptOf(const QString &content)
{
    // Replaces the two-character sequence backslash-n as well as real newlines and carriage
    // returns with spaces, so the excerpt wraps as one paragraph; for example, "a\\nb" becomes "a
    // b".
    QString text = content;
    text.replace(QLatin1String("\\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Results are cached per width in m_laid, and the returned reference is only valid until a call
// with another width rebuilds the cache.
const PoemListRow::Laid &PoemListRow::laidOut(int width) const
{
    if (m_laid.width == width)
        return m_laid;
    Laid laid;
    laid.width = width;
    // For example, a width of 600 gives 600 − 32 − 28 − 30 = 510 px of text width; the floor of 10
    // keeps very narrow widths from reaching zero or below.
    const int textWidth = std::max(10, width - 2 * kSideMargin - 2 * kRowPadding - kArrowRoom);
    laid.title = wrappedLines(m_title, titleFont(), textWidth, 2);
    laid.author = QFontMetrics(authorFont()).elidedText(m_author, Qt::ElideRight, textWidth);
    laid.excerpt = wrappedLines(m_excerpt, excerptFont(), textWidth, 2);
    const int title = int(laid.title.size()) * QFontMetrics(titleFont()).lineSpacing();
    // An empty author adds no height, matching paintEvent, which skips that line.
    const int author = m_author.isEmpty() ? 0 : QFontMetrics(authorFont()).lineSpacing() + 2;
    const int excerpt = int(laid.excerpt.size()) * QFontMetrics(excerptFont()).lineSpacing();
    // Summed top to bottom: the first row's extra top gap, padding, title lines, author line plus
    // 2, 6, excerpt lines, 8, the meta line, padding and the gap to the next row. The constants 6
    // and 8 are the same spacings paintEvent adds between sections.
    laid.height = (m_first ? kFirstTop : 0) + kRowPadding + title + author + 6 + excerpt + 8 + kMetaHeight + kRowPadding + kRowGap;
    // Replacing m_laid also empties its shaped texts, so the next paint shapes the lines again for
    // the new width.
    m_laid = std::move(laid);
    return m_laid;
}

QStringList PoemListRow::titleLines() const
{
    return laidOut(width()).title;
}

QString PoemListRow::authorLine() const
{
    return laidOut(width()).author;
}

QStringList PoemListRow::excerptLines() const
{
    return laidOut(width()).excerpt;
}

int PoemListRow::heightForWidth(int width) const
{
    return laidOut(width).height;
}

QSize PoemListRow::sizeHint() const
{
    // Before the row has a width it reports a 600 px guess.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QRect PoemListRow::boxRect() const
{
    // The painted box leaves out the side margins, the first row's top gap and the trailing row
    // gap, so its height is the laid height minus those two gaps.
    return QRect(kSideMargin, m_first ? kFirstTop : 0, width() - 2 * kSideMargin, laidOut(width()).height - kRowGap - (m_first ? kFirstTop : 0));
}

void PoemListRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Laid &laid = laidOut(width());
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = palette().color(QPalette::WindowText);
    QColor fill = ink;
    // A pressed row gets a 10% fill instead of 5%.
    fill.setAlphaF(m_pressed ? 0.10f : 0.05f);
    QColor edge = ink;
    edge.setAlphaF(0.08f);
    // The lists' shared cached frame: stroking a rounded outline for every row costs more.
    card_frame::paint(p, boxRect(), fill, edge, kRadius);
    if (hasFocus())
        paintFocusRing(p, this, QRectF(boxRect()), kRadius);

    const int left = int(box.left()) + kRowPadding;
    int y = int(box.top()) + kRowPadding;
    // Each line is shaped once per width (the lines already fit it) and then only drawn.
    std::vector<QStaticText> &shaped = m_laid.shaped;
    // Shaping happens only on the first paint after a rebuild. Later paints index the cached texts
    // in the same call order: title lines, author, then excerpt lines.
    const bool shaping = shaped.empty();
    std::size_t next = 0;
    auto drawLine = [&](const QString &line, const QFont &font, const QColor &colour) {
        const QFontMetrics metrics(font);
        if (shaping) {
            // Each line an isolate, its ellipsis outside: a direction mark stays in its line.
            QStaticText text(isolatedLine(line, true));
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), font);
            shaped.push_back(std::move(text));
        }
        p.setFont(font);
        p.setPen(colour);
        // Each line is centred vertically within its line spacing, offset by half the difference
        // between line spacing and font height.
        p.drawStaticText(QPointF(left, y + (metrics.lineSpacing() - metrics.height()) / 2.0), shaped.at(next++));
        y += metrics.lineSpacing();
    };
    for (const QString &line : laid.title)
        drawLine(line, titleFont(), ink);
    if (!m_author.isEmpty()) {
        y += 2;
        QColor author = ink;
        author.setAlphaF(0.75f);
        drawLine(laid.author, authorFont(), author);
    }
    y += 6;
    QColor soft = ink;
    soft.setAlphaF(0.65f);
    for (const QString &line : laid.excerpt)
        drawLine(line, excerptFont(), soft);
    y += 8;

    // The likes, and a speaker with "Audio" when the poem has a recording.
    const QFontMetrics meta(metaFont());
    p.setFont(metaFont());
    int x = left;
    const QRectF heart(x, y + (kMetaHeight - 16) / 2.0, 16, 16);
    // An unknown liked state is drawn as not liked: a grey outline heart.
    const bool liked = m_poem->haveILikedThisPoem().value_or(false);
    paintForumIcon(p, liked ? ForumIcon::Heart : ForumIcon::HeartOutline, liked ? QColor(Qt::red) : QColor(Qt::gray), heart);
    x += 20;
    const QString likes = QString::number(m_poem->likes());
    p.setPen(soft);
    p.drawText(QRect(x, y, meta.horizontalAdvance(likes) + 2, kMetaHeight), Qt::AlignLeft | Qt::AlignVCenter, likes);
    // The next item starts 16 px after the count's text width.
    x += meta.horizontalAdvance(likes) + 16;
    if (m_poem->mediaLink()) {
        paintPoemIcon(p, PoemIcon::Speaker, soft, QRectF(x, y + (kMetaHeight - 16) / 2.0, 16, 16));
        x += 20;
        p.drawText(QRect(x, y, meta.horizontalAdvance(QStringLiteral("Audio")) + 2, kMetaHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Audio"));
    }
    // The chevron sits in the room that kArrowRoom kept out of the text width, centred vertically
    // on the box.
    paintPoemIcon(p, PoemIcon::ChevronRight, soft, QRectF(box.right() - kRowPadding - 22, box.center().y() - 11, 22, 22));
}

void PoemListRow::mousePressEvent(QMouseEvent *event)
{
    // Only a left press inside the box, not in the margins or the gap, marks the row as pressed.
    if (event->button() == Qt::LeftButton && boxRect().contains(event->position().toPoint())) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void PoemListRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    // The row is activated only when the press started inside the box and the left button is
    // released inside it too; the pressed look is cleared in either case.
    if (was && event->button() == Qt::LeftButton && boxRect().contains(event->position().toPoint()))
        emit activated();
}

void PoemListRow::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter and Space activate the row; other keys go to the default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PoemListRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font change drops the cached lines and shaped texts; the next height query or paint
    // rebuilds them.
    if (event->type() == QEvent::FontChange)
        m_laid = {};
}

// ---- BuildSwiper ------------------------------------------------------------------------

BuildSwiper::BuildSwiper(PoemBloc *bloc, poems::PoemList poems, PoemFilter filter, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_poems(std::move(poems))
    , m_filter(filter)
    , m_swiper(new Swiper(Swiper::Look::CardStack, this))
{
    setObjectName(QStringLiteral("poemsSwiper"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    m_swiper->setObjectName(QStringLiteral("poemsCardStack"));
    // The card stack has a fixed size and is centred at the top, with the stretch taking the rest
    // of the height.
    m_swiper->setFixedSize(kWidth, kHeight);
    layout->addWidget(m_swiper, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
    // Cards are keyed by poem id and built only when the swiper asks for an index; both lambdas
    // read m_poems at call time, so they see lists set later.
    m_swiper->setKeyOf([this](int index) { return m_poems.at(std::size_t(index))->id(); });
    m_swiper->setBuilder([this](int index) -> QWidget * { return new PoemContainer(m_poems.at(std::size_t(index))); });
    connect(m_swiper, &Swiper::indexChanged, this, &BuildSwiper::indexChanged);
    // The tap's own index is ignored; the index last reported through indexChanged is opened.
    connect(m_swiper, &Swiper::tapped, this, [this](int) { open(m_currentIndex); });
    m_swiper->setCount(int(m_poems.size()));
}

void BuildSwiper::setPoems(poems::PoemList poems)
{
    m_poems = std::move(poems);
    m_swiper->setCount(int(m_poems.size()));
    // After the count changes, the swiper's current index is read back, since it may have moved.
    m_currentIndex = m_swiper->currentIndex();
}

void BuildSwiper::indexChanged(int index)
{
    m_currentIndex = index;
    // Landing on the last card asks for the next page, each time it is reached; for example, with
    // 10 poems, index 9 sends a fetch.
    if (!m_poems.empty() && index + 1 == int(m_poems.size()))
        m_bloc->add(fetchEventFor(m_filter));
}

void BuildSwiper::open(int index)
{
    pushFullScreen(m_bloc, index, m_filter);
}

// ---- PoemListView -----------------------------------------------------------------------

PoemListView::PoemListView(PoemBloc *bloc, poems::PoemList poems, bool hasMore, PoemFilter filter, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_poems(std::move(poems))
    , m_filter(filter)
    , m_list(new LazyListView(this))
{
    setObjectName(QStringLiteral("poemsList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("poemsLazyList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // On the page's plain background: a scroll paints only what comes in.
    m_list->setPlainBackground(true);
    // Until a row is built, its height is estimated at 130 px, plus kFirstTop for the first row.
    m_list->setEstimator([](int row, int) { return row == 0 ? 130 + kFirstTop : 130; });
    m_list->setBuilder([this](int row, QWidget *) -> QWidget * {
        auto *widget = new PoemListRow(m_poems.at(std::size_t(row)), row == 0);
        // The row index is looked up when the row is activated, not captured when it is built;
        // open ignores a negative result.
        connect(widget, &PoemListRow::activated, this, [this, widget] { open(m_list->rowOf(widget)); });
        return widget;
    });
    // Below the last row: the loading dots while more may come, then room clear of the
    // add button.
    m_footer = new QWidget;
    auto *footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(0);
    m_loading = loadingRow(m_footer);
    footer->addWidget(m_loading);
    // Below the loading row, kBottomRoom keeps the last poem clear of the floating add button.
    footer->addSpacing(kBottomRoom);
    m_loading->setVisible(hasMore);
    m_list->setTrailingWidget(m_footer);

    // After a fetch, further scroll-triggered fetches are held off for kWaitMs.
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setInterval(kWaitMs);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { m_waiting = false; });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PoemListView::onScroll);
    m_list->reset(int(m_poems.size()));
}

void PoemListView::setPoems(poems::PoemList poems, bool hasMore)
{
    const std::size_t before = m_poems.size();
    // A new list that starts with the old one only appends rows, which keeps built rows and the
    // scroll position. For example, going from 20 poems to 30 appends 10, and the same 20 again
    // appends nothing. Any other list, such as one after a new sort, resets the view.
    const bool appended = poems.startsWith(m_poems);
    m_poems = std::move(poems);
    if (appended) {
        if (m_poems.size() > before)
            m_list->appendRows(int(m_poems.size() - before));
    } else {
        m_list->reset(int(m_poems.size()));
    }
    // The footer is resized only when the loading row's visibility actually flips.
    if (m_loading->isVisibleTo(m_footer) != hasMore) {
        m_loading->setVisible(hasMore);
        m_footer->adjustSize();
    }
}

void PoemListView::onScroll()
{
    const QScrollBar *bar = m_list->verticalScrollBar();
    // A fetch is sent once the scroll position is within kPagingReach of the maximum, and only
    // while no wait is running.
    if (m_waiting || bar->value() < bar->maximum() - kPagingReach)
        return;
    m_waiting = true;
    ++m_fetches;
    m_bloc->add(fetchEventFor(m_filter));
    // Cleared by time, not by the end of the fetch.
    m_waitTimer.start();
}

void PoemListView::open(int index)
{
    if (index >= 0)
        pushFullScreen(m_bloc, index, m_filter);
}

// ---- Poems ------------------------------------------------------------------------------

Poems::Poems(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Poems"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("poemsBar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_back = barButton([](QPainter &p, const QColor &c, const QRectF &r) { paintAppIcon(p, AppIcon::BackArrow, r, c); }, QStringLiteral("poemsBack"), bar);
    row->addWidget(m_back);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("poemsTitle"));
    m_title->setTextFormat(Qt::PlainText);
    row->addWidget(m_title, 1);
    // The view-mode button: a list in cards mode, a carousel in list mode, the one
    // icon fading into the other over 200 ms.
    auto *iconFade = new QVariantAnimation(this);
    // The painter draws the outgoing icon at 1 − t and the target icon at t. When the animation is
    // not running, t is 1, so only the target is drawn.
    iconFade->setDuration(200);
    m_viewButton = barButton({}, QStringLiteral("poemsViewMode"), bar);
    auto *viewButton = static_cast<RoundIconButton *>(m_viewButton);
    // In cards mode the button shows the list icon, which is the mode a click switches to, and the
    // reverse in list mode.
    viewButton->setPainter([this, iconFade](QPainter &p, const QColor &c, const QRectF &r) {
        const bool fading = iconFade->state() == QAbstractAnimation::Running;
        const double t = fading ? iconFade->currentValue().toDouble() : 1.0;
        const PoemIcon now = m_viewMode == PoemViewMode::cards ? PoemIcon::List : PoemIcon::Carousel;
        const PoemIcon before = now == PoemIcon::List ? PoemIcon::Carousel : PoemIcon::List;
        if (t < 1.0) {
            p.setOpacity(1.0 - t);
            paintPoemIcon(p, before, c, r);
        }
        p.setOpacity(t);
        paintPoemIcon(p, now, c, r);
        p.setOpacity(1.0);
    });
    iconFade->setStartValue(0.0);
    iconFade->setEndValue(1.0);
    connect(iconFade, &QVariantAnimation::valueChanged, m_viewButton, qOverload<>(&QWidget::update));
    connect(m_viewButton, &QAbstractButton::clicked, this, [this, iconFade] {
        toggleViewMode();
        // Stopping before starting restarts the cross-fade from 0 on rapid clicks.
        iconFade->stop();
        iconFade->start();
    });
    row->addWidget(m_viewButton);
    m_sort = new PopupMenuButton([] {
        return PopupMenuButton::Entries{{QStringLiteral("Likes"), QStringLiteral("likes")}, {QStringLiteral("Date"), QStringLiteral("date")}};
    }, 24, bar);
    m_sort->setObjectName(QStringLiteral("poemsSortButton"));
    row->addWidget(m_sort);
    layout->addWidget(bar);

    // The body, centred and at most 800 wide.
    m_page = new QWidget(this);
    // The stack's fixed pages are 0 for the spinner, 1 for the empty message and 2 for a blank
    // page. The swiper or list body is added after these.
    m_stack = new QStackedLayout(m_page);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto *progressPage = new QWidget(m_page);
    auto *progressLayout = new QVBoxLayout(progressPage);
    m_progress = new ProgressSpinner(progressPage);
    m_progress->setObjectName(QStringLiteral("poemsProgress"));
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_stack->addWidget(progressPage);
    m_empty = new QLabel(m_page);
    m_empty->setObjectName(QStringLiteral("poemsEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    // The blank page is shown until a bloc is found.
    m_stack->addWidget(new QWidget(m_page)); // nothing, before the holder is found
    m_stack->setCurrentIndex(2);
    layout->addWidget(new ResponsiveCenter(m_page, kMaxWidth, this), 1);

    // The add button belongs to Poems but sits outside the layout; placeAddButton positions it on
    // every show and resize.
    m_add = new RoundIconButton([](QPainter &p, const QColor &c, const QRectF &r) { paintAppIcon(p, AppIcon::Add, r, c); }, 28, 56, this);
    m_add->setObjectName(QStringLiteral("poemsAddButton"));
    static_cast<RoundIconButton *>(m_add)->setFill(QPalette::Highlight, QPalette::HighlightedText);

    connect(m_back, &QAbstractButton::clicked, this, [] {
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->pop();
    });
    connect(m_sort, &PopupMenuButton::selected, this, &Poems::chooseSort);
    connect(m_add, &QAbstractButton::clicked, this, &Poems::openSubmission);
    paintIcons();
}

Poems::~Poems() = default;

bool Poems::isFading() const
{
    return m_fade != nullptr;
}

void Poems::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The bloc is looked up on each show until one is found.
    if (!m_bloc)
        initState();
    placeAddButton();
}

void Poems::initState()
{
    // Shown outside the application's root (no holder above yet): wait for the next show.
    if (!bloc::BlocProvider::nearest(this, [](bloc::BlocProvider *p) { return p->registry().provides<PoemBloc>(); }))
        return;
    // After subscribing, the current state is applied at once as well.
    m_bloc = bloc::read<PoemBloc>(this);
    m_bloc->listen(this, [this](const poems::PoemState &state) { onState(state); });
    onState(m_bloc->state());
}

void Poems::onState(const poems::PoemState &state)
{
    // The initial state always fetches newest first with PoemFetch, whatever m_filter holds, and
    // shows the spinner.
    if (std::holds_alternative<poems::PoemInitial>(state)) {
        // Newest first, whatever the screen's order.
        m_bloc->add(poems::PoemFetch{});
        showBody(Body::Progress);
    } else if (std::holds_alternative<poems::PoemLoading>(state)) {
        showBody(Body::Progress);
    } else {
        // Any state other than initial or loading is read as PoemSuccess.
        const auto &success = std::get<poems::PoemSuccess>(state);
        if (success.poems.empty())
            showBody(Body::Empty);
        else
            showPoems(success);
    }
}

void Poems::showBody(Body body)
{
    // The spinner and the empty message both drop any swiper or list body; the Cards and List
    // values only record m_body here.
    if (body == Body::Progress || body == Body::Empty)
        dropContent();
    if (body == Body::Progress)
        m_stack->setCurrentIndex(0);
    if (body == Body::Empty) {
        m_empty->setText(localization::tr(QStringLiteral("empty")));
        m_stack->setCurrentIndex(1);
    }
    m_body = body;
}

void Poems::dropContent()
{
    // Each body is taken out of the stack and hidden, and its deletion is deferred to the event
    // loop.
    for (QWidget *content : {static_cast<QWidget *>(m_cards.data()), static_cast<QWidget *>(m_listView.data())}) {
        if (!content)
            continue;
        m_stack->removeWidget(content);
        content->hide();
        content->deleteLater();
    }
    m_cards = nullptr;
    m_listView = nullptr;
}

void Poems::showPoems(const poems::PoemSuccess &success)
{
    // The body in place follows the new poems; a change of mode makes the other one.
    if (m_viewMode == PoemViewMode::cards && m_cards) {
        m_cards->setPoems(success.poems);
    } else if (m_viewMode == PoemViewMode::list && m_listView) {
        m_listView->setPoems(success.poems, success.hasMore);
    } else {
        // A change between the two fades the old one out over the new one.
        const bool change = (m_cards || m_listView) && m_page->isVisible();
        // A snapshot is taken only when a body already exists and the page is visible, so the
        // first body appears without a fade.
        QPixmap before;
        if (change)
            before = m_page->grab();
        dropContent();
        QWidget *content = nullptr;
        if (m_viewMode == PoemViewMode::cards)
            content = m_cards = new BuildSwiper(m_bloc, success.poems, m_filter, m_page);
        else
            content = m_listView = new PoemListView(m_bloc, success.poems, success.hasMore, m_filter, m_page);
        m_stack->addWidget(content);
        m_stack->setCurrentWidget(content);
        if (change) {
            // Any running fade is ended before a new one starts, so at most one overlay exists.
            delete m_fade;
            m_fade = new FadeOut(before, m_page);
        }
    }
    m_body = m_viewMode == PoemViewMode::cards ? Body::Cards : Body::List;
}

void Poems::chooseSort(const QString &value)
{
    if (!m_bloc)
        return;
    // The bloc is reinitialised before the fetch in the new order is queued. For example, choosing
    // "date" while newest-first sends ReinitializeBloc, then PoemFetchByAscendingDate.
    m_bloc->add(poems::ReinitializeBloc{});
    m_filter = filterAfterChoice(m_filter, value);
    m_bloc->add(fetchEventFor(m_filter));
}

void Poems::toggleViewMode()
{
    // Re-applying the current state builds the body for the new mode; while loading, the spinner
    // stays.
    m_viewMode = m_viewMode == PoemViewMode::cards ? PoemViewMode::list : PoemViewMode::cards;
    m_viewButton->update();
    if (m_bloc)
        onState(m_bloc->state());
}

void Poems::fetchNextPoems()
{
    if (m_bloc)
        m_bloc->add(fetchEventFor(m_filter));
}

void Poems::openSubmission()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator)
        return;
    // Without a navigator, nothing is shown.
    navigator->showBottomSheet(new PoemSubmission, QLatin1String(kPoemSubmissionSheetName));
}

void Poems::placeAddButton()
{
    // The button is centred horizontally 20 px above the bottom edge; for example, a width of 400
    // with a 56 px button gives x = 172.
    m_add->move((width() - m_add->width()) / 2, height() - m_add->height() - 20);
    m_add->raise();
}

void Poems::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
    // A running fade follows the page's new size.
    if (m_fade)
        m_fade->setGeometry(m_page->rect());
}

void Poems::paintIcons()
{
    m_title->setText(localization::tr(QStringLiteral("poems")));
    styleLabel(m_title, 20, 700, palette().color(QPalette::WindowText));
    m_sort->setGlyph(ForumIcon::Filter, palette().color(QPalette::WindowText));
    styleLabel(m_empty, 16, 500, palette().color(QPalette::WindowText), 0.7);
}

void Poems::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The title text, the label colours and the sort glyph are set explicitly, so a new palette or
    // language sets them again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange)
        paintIcons();
}
