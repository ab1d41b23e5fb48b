#include "lib/poems/poems_fullscreen/poem_details.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/painted_text.h"
#include "lib/core/utils/utils.h"
#include "lib/core/controller/share_controller.h"
#include "packages/icons/glyph_icons.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poems_cards_screen/social_link.h"
#include "lib/poems/player_widget.h"
#include "lib/poems/poems_fullscreen/widgets/like_button.h"
#include "lib/poems/poems_fullscreen/widgets/report_button.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/text_translator/bottom_sheet.h"
#include "packages/router/root_navigator.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace poems {

namespace {

constexpr int kTitleSize = 30;
constexpr int kAuthorSize = 20;
constexpr int kAuthorSpacing = 25;
constexpr int kTextSize = 16;
constexpr int kLinkSize = 10;
constexpr int kActionSize = 30;
constexpr int kDividerHeight = 24;

const QChar kSmallPalochka(0x04CF);
const QChar kCapitalPalochka(0x04C0);
const QChar kCyrillicCapitalI(0x0406);

QString withLineBreaks(const QString &stored)
{
    QString text = stored;
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

QString forSharing(const QString &stored)
{
    QString text = withLineBreaks(stored);
    for (QChar &c : text)
        if (c == kSmallPalochka || c == kCapitalPalochka || c == kCyrillicCapitalI || c == u'|' || c == u'1')
            c = QLatin1Char('l');
    return text;
}

// A grey line between two actions.
class ActionDivider : public QWidget {
public:
    explicit ActionDivider(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(1, kDividerHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x9e, 0x9e, 0x9e));
    }
};

// The publisher's link: small centred text, a click opens it.
class LinkText : public PaintedText {
public:
    LinkText(const QString &text, std::function<void()> open, QWidget *parent = nullptr)
        : PaintedText(text, PaintedText::style(kLinkSize, 400, 0.7), parent)
        , m_open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // An empty link still has its line to tap.
        setMinimumHeight(QFontMetrics(textFont()).height());
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_open;
};

std::shared_ptr<Poem> sharedRecord(const Poem &poem)
{
    // The screens hold their records by shared pointers; one held otherwise stays its
    // owner's, and the page only points at it.
    try {
        return std::const_pointer_cast<Poem>(poem.shared_from_this());
    } catch (const std::bad_weak_ptr &) {
        return std::shared_ptr<Poem>(const_cast<Poem *>(&poem), [](Poem *) {});
    }
}

} // namespace

_PoemText::_PoemText(const QString &text, QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("poemText"));
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The box fills its own plain background, so that a scroll moves the shown lines as
    // pixels and paints only the strip that comes in (a see-through box has every scroll
    // paint it whole, with the page behind it).
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAutoFillBackground(false);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // The size lives in the text itself: the theme's style sheet sets every widget's font.
    // Inserted with its format at once (no second pass over a long text).
    QTextCharFormat format;
    format.setProperty(QTextFormat::FontPixelSize, kTextSize);
    QTextCursor start(document());
    start.insertText(text, format);
    start.setPosition(0);
    setTextCursor(start);
    fitHeight();
    document()->documentLayout()->installEventFilter(this);
}

bool _PoemText::laidOutWhole() const
{
    const QTextLayout *last = document()->lastBlock().layout();
    return !last || last->lineCount() > 0;
}

bool _PoemText::layOutSlice()
{
    QTextDocument *doc = document();
    // The lines laid out are the text's first ones: find the first block without any.
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (doc->findBlockByNumber(middle).layout()->lineCount() > 0)
            low = middle + 1;
        else
            high = middle;
    }
    QTextBlock block = doc->findBlockByNumber(low);
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    QElapsedTimer clock;
    clock.start();
    bool progressed = false;
    while (block.isValid() && clock.nsecsElapsed() < 1'000'000) {
        layout->blockBoundingRect(block);
        if (block.layout()->lineCount() == 0)
            break;
        progressed = true;
        block = block.next();
    }
    return progressed;
}

bool _PoemText::eventFilter(QObject *watched, QEvent *event)
{
    // Qt lays a long text out after it is shown (and after each change of its font or
    // width) in steps that double in size at each tick of its timer, the last of them
    // tens of milliseconds long. Its ticks lay out slices of about a millisecond instead.
    if (watched == document()->documentLayout() && event->type() == QEvent::Timer && !laidOutWhole() && layOutSlice())
        return true;
    return QTextEdit::eventFilter(watched, event);
}

QString _PoemText::selectedText() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QMenu *_PoemText::selectionMenu(const QPoint &position)
{
    QMenu *menu = createStandardContextMenu(position);
    menu->setObjectName(QStringLiteral("poemTextMenu"));
    const QString selection = selectedText().trimmed();
    if (!selection.isEmpty()) {
        auto *lookUp = new QAction(kLookUpLabel, menu);
        lookUp->setObjectName(QStringLiteral("lookUpSelection"));
        const QList<QAction *> actions = menu->actions();
        menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), lookUp);
        const QPointer<_PoemText> self(this);
        connect(lookUp, &QAction::triggered, this, [self, selection] {
            if (!self)
                return;
            // Any menu still open goes first.
            if (self->m_menu)
                self->m_menu->close();
            emit self->lookUpRequested(selection);
        });
    }
    return menu;
}

void _PoemText::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menu)
        m_menu->close();
    QMenu *menu = selectionMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    menu->popup(event->globalPos());
    event->accept();
}

bool _PoemText::viewportEvent(QEvent *event)
{
    // A long text is laid out a part at a time after it is shown or its font changes
    // (a theme change). A hit test while that runs also weighs the lines not laid out
    // yet: a press just above the first line can land on the last one, and a double
    // click there would select and look up a word from the end. Finishing the layout
    // first costs nothing once it is done.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        document()->documentLayout()->documentSize();
        break;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
            document()->documentLayout()->documentSize();
        break;
    default:
        break;
    }
    return QTextEdit::viewportEvent(event);
}

QSize _PoemText::sizeHint() const
{
    return {kMaxWidth, height()};
}

void _PoemText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void _PoemText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

void _PoemText::fitHeight()
{
    // As tall as the text at this width, up to the box's height; longer texts scroll.
    // Each line of the text is at least one line high: a text of more lines than the box
    // holds fills it without being laid out here (the box lays it out as it shows it).
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    const int lineHeight = QFontMetrics(document()->begin().charFormat().font()).lineSpacing();
    int wanted = kMaxHeight;
    if (qint64(document()->blockCount()) * std::max(1, lineHeight) < kMaxHeight) {
        document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : kMaxWidth);
        wanted = std::min(kMaxHeight, int(std::ceil(document()->size().height())) + margins);
    }
    if (wanted != height())
        setFixedHeight(wanted);
}

PoemDetails::PoemDetails(const Poem &poem, QWidget *parent)
    : PoemDetails(sharedRecord(poem), parent)
{
}

PoemDetails::PoemDetails(const std::shared_ptr<Poem> &poem, QWidget *parent)
    : QWidget(parent)
    , m_poem(poem)
{
    setObjectName(QStringLiteral("poemDetails"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(0);

    m_title = new PaintedText(Utils::placePalotchkInString(m_poem->title()), PaintedText::style(kTitleSize, 700), content);
    m_title->setObjectName(QStringLiteral("poemTitle"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_title);

    column->addSpacing(kAuthorSpacing);
    m_author = new PaintedText(Utils::placePalotchkInString(m_poem->author()), PaintedText::style(kAuthorSize, 700), content);
    m_author->setObjectName(QStringLiteral("poemAuthor"));
    m_author->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_author);
    column->addSpacing(kAuthorSpacing);

    auto *actions = new QWidget(content);
    actions->setObjectName(QStringLiteral("poemActions"));
    actions->setFixedWidth(kActionRowWidth);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_like = new fullscreen::BuildLikeButton(m_poem, CloudFunctionsRepository::instance(), actions);
    m_share = new RoundIconButton(
        [](QPainter &p, const QColor &colour, const QRectF &square) {
            glyphIcon(Glyph::Share, colour, int(square.width())).paint(&p, square.toRect());
        },
        24, kActionSize, actions);
    m_share->setObjectName(QStringLiteral("poemShareButton"));
    m_share->setIconColour(QColor(Qt::gray));
    m_report = new fullscreen::ReportButton(actions);
    row->addStretch(1);
    row->addWidget(m_like);
    row->addStretch(1);
    row->addWidget(new ActionDivider(actions));
    row->addStretch(1);
    row->addWidget(m_share);
    row->addStretch(1);
    row->addWidget(new ActionDivider(actions));
    row->addStretch(1);
    row->addWidget(m_report);
    row->addStretch(1);
    column->addWidget(actions, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    m_text = new _PoemText(pageText(m_poem->content()), content);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    connect(m_text, &_PoemText::lookUpRequested, this, &PoemDetails::lookUp);

    if (m_poem->socialLink()) {
        column->addSpacing(12);
        const std::optional<QString> link = m_poem->socialLink();
        m_socialLink = new LinkText(Utils::removeHttps(*link), [link] { engine::startDetached(openSocialLink(link.value_or(QString())), QStringLiteral("opening a poem's link")); }, content);
        m_socialLink->setObjectName(QStringLiteral("poemSocialLink"));
        column->addWidget(m_socialLink);
    }

    // A poem without a recording has no player and no room kept for one.
    if (m_poem->mediaLink()) {
        column->addSpacing(12);
        m_player = new PlayerWidget(*m_poem->mediaLink(), m_poem->title(), audioplayers::PlayerMode::mediaPlayer, content);
        column->addWidget(m_player, 0, Qt::AlignHCenter);
    }

    column->addStretch(1);
    m_scroll->setWidget(content);
    m_content = content;
    content->installEventFilter(this);
    connect(m_share, &QAbstractButton::clicked, this, &PoemDetails::share);
}

bool PoemDetails::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        placeScrollBar();
    return QWidget::eventFilter(watched, event);
}

void PoemDetails::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeScrollBar();
}

void PoemDetails::placeScrollBar()
{
    // Decided here rather than left to the scroll area: as it shows its bar the content
    // narrows and is laid out again, and a page first laid out short of room kept a bar
    // with nothing to scroll once it had its full size.
    const bool needed = m_content->minimumSizeHint().height() > m_scroll->height();
    const Qt::ScrollBarPolicy policy = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (m_scroll->verticalScrollBarPolicy() != policy)
        m_scroll->setVerticalScrollBarPolicy(policy);
}

QString PoemDetails::pageText(const QString &content)
{
    QString text = withLineBreaks(content);
    for (QChar &c : text)
        if (c == kCapitalPalochka || c == kCyrillicCapitalI || c == u'|' || c == u'1')
            c = kSmallPalochka;
    return text;
}

QString PoemDetails::shareText(const QString &title, const QString &content, const QString &websiteLink)
{
    return forSharing(title) + QLatin1Char(' ') + forSharing(content) + QStringLiteral("\nDownload the app: ") + websiteLink;
}

void PoemDetails::share()
{
    const QString text = shareText(m_poem->title(), m_poem->content(), websiteLink());
    engine::startDetached(::shareText(text), QStringLiteral("sharing a poem"));
}

void PoemDetails::lookUp(const QString &selection)
{
    if (selection.trimmed().isEmpty())
        return;
    const QPointer<PoemDetails> self(this);
    // The search ends when the sheet closes, however it closes.
    openWordSheet(selection, [self] {
        if (self)
            self->onBottomSheetClosed();
        else
            cancelWordSearch(Globals::navKey().currentState());
    });
}

void PoemDetails::onBottomSheetClosed()
{
    cancelWordSearch(this);
}

} // namespace poems
