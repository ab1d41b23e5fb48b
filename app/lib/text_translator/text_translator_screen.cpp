#include "lib/text_translator/text_translator_screen.h"

#include "lib/core/utils/responsive.h"
#include "lib/core/widgets/gradient_background.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/text_translator/clickable_text_view.h"
#include "packages/icons/glyph_icons.h"
#include "packages/icons/poems_icons.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

RoundIconButton::Painter iconPainter(PoemIcon icon)
{
    return [icon](QPainter &p, const QColor &colour, const QRectF &square) { paintPoemIcon(p, icon, colour, square); };
}

} // namespace

_TranslatorFieldFrame::_TranslatorFieldFrame(QPlainTextEdit *field, QWidget *parent)
    : QWidget(parent)
    , m_field(field)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(field);
    field->installEventFilter(this);
}

bool _TranslatorFieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void _TranslatorFieldFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_field->hasFocus();
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.04f);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.18f);
    // The focus in the focus colour: the secondary colour of the light theme stands out
    // too little from its page.
    const double width = focused ? kFocusRingWidth : 1.0;
    p.setBrush(fill);
    p.setPen(QPen(focused ? focusRingColor(this) : border, width));
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
}

TextTranslator::TextTranslator(QWidget *parent)
    : QWidget(parent)
    , m_field(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("TextTranslator"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *background = new GradientBackground;
    page->addWidget(background);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);

    // The transparent bar: a round back arrow that pops the page.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    auto *back = new RoundIconButton(
        [](QPainter &p, const QColor &colour, const QRectF &square) {
            glyphIcon(Glyph::BackArrow, colour, int(square.width())).paint(&p, square.toRect());
        },
        24, 44);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (router::RootNavigator *navigator = router::RootNavigator::of(this))
            navigator->pop();
    });
    bar->addWidget(back);
    bar->addStretch(1);
    backgroundLayout->addLayout(bar);

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("translatorHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 400; background: transparent;"));
    m_column->addWidget(m_hint);
    m_column->addSpacing(30);

    m_field->setObjectName(QStringLiteral("translatorField"));
    m_field->setFrameShape(QFrame::NoFrame);
    // The box around it draws its border and focus.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; }"));
    m_field->setTabChangesFocus(true);
    m_fieldFrame = new _TranslatorFieldFrame(m_field);
    m_fieldFrame->setFixedHeight(kFieldHeight);
    m_column->addWidget(m_fieldFrame);
    m_column->addSpacing(10);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 10, 10, 10);
    buttons->setSpacing(10);
    m_modeButton = new IconLabelButton(iconPainter(PoemIcon::Translate), QString());
    m_modeButton->setObjectName(QStringLiteral("modeButton"));
    m_pasteButton = new IconLabelButton(iconPainter(PoemIcon::Paste), QString());
    m_pasteButton->setObjectName(QStringLiteral("pasteButton"));
    m_clearButton = new IconLabelButton(iconPainter(PoemIcon::Clear), QString());
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    m_clearButton->setBackground(QPalette::BrightText, 0.8);
    buttons->addWidget(m_modeButton);
    buttons->addStretch(1);
    buttons->addWidget(m_pasteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_clearButton);
    m_column->addLayout(buttons);
    m_column->addStretch(1);
    backgroundLayout->addWidget(new ResponsiveCenter(content, kMaxWidth), 1);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { m_hasText.setValue(!m_field->document()->isEmpty()); });
    connect(&m_hasText, &BoolNotifier::valueChanged, this, [this] { refresh(); });
    connect(&m_readMode, &BoolNotifier::valueChanged, this, [this] { refresh(); });
    connect(m_modeButton, &QAbstractButton::clicked, this, [this] { onModePressed(); });
    connect(m_pasteButton, &QAbstractButton::clicked, this, [this] { onPaste(); });
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { onClear(); });
    refresh();
}

void TextTranslator::setReadMode(bool read)
{
    if (read == m_readMode.value())
        return;
    if (read) {
        // The field's text, then what of a paste it has not taken yet: read into the view
        // a piece at a time, nothing of it copied here.
        m_wordView = new ClickableTextView(m_field->document(), m_pasteQueue);
        delete m_column->replaceWidget(m_fieldFrame, m_wordView); // the old widget's layout item, ours to delete
        m_fieldFrame->hide();
        m_wordView->show();
    } else if (m_wordView) {
        delete m_column->replaceWidget(m_wordView, m_fieldFrame);
        // It reads the field's document: not once the field may change it.
        m_wordView->flow()->stopTaking();
        m_wordView->hide();
        m_wordView->deleteLater();
        m_wordView = nullptr;
        m_fieldFrame->show();
    }
    m_readMode.setValue(read);
    // What of a paste is still to come goes on into the field once it shows again.
    if (!read)
        queuePastePiece();
}

void TextTranslator::onModePressed()
{
    if (m_readMode.value()) {
        setReadMode(false);
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_field->document()->isEmpty() || isPasting())
        setReadMode(true);
}

void TextTranslator::onPaste()
{
    const QString pasted = QApplication::clipboard()->text();
    m_field->setFocus(Qt::OtherFocusReason);
    if (pasted.isEmpty())
        return;
    // One blank, then the clipboard's text after what the field holds (and what of an
    // earlier paste is still to come). A long text goes in a piece per event: the
    // field's document takes a piece at a time without holding the interface; the text
    // itself is kept as the clipboard gave it, not copied.
    m_pasteQueue.append({QStringLiteral(" "), 0});
    m_pasteQueue.append({pasted, 0});
    pasteNextPiece();
}

void TextTranslator::queuePastePiece()
{
    if (m_pieceQueued || m_pasteQueue.isEmpty())
        return;
    m_pieceQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_pieceQueued = false;
        pasteNextPiece();
    });
}

void TextTranslator::pasteNextPiece()
{
    // The read mode holds the whole text already (the rest of the paste included): the
    // hidden field takes the rest when it shows again, not while the words are read.
    if (m_pasteQueue.isEmpty() || m_readMode.value())
        return;
    QString piece;
    while (piece.size() < kPastePiece && !m_pasteQueue.isEmpty()) {
        TextTail &next = m_pasteQueue.first();
        qsizetype cut = std::min(next.text.size() - next.from, kPastePiece - piece.size());
        // Never between the two halves of a character outside the basic plane.
        if (next.from + cut < next.text.size() && cut > 0 && next.text.at(next.from + cut - 1).isHighSurrogate())
            ++cut;
        piece += QStringView(next.text).mid(next.from, cut);
        next.from += cut;
        if (next.from >= next.text.size())
            m_pasteQueue.removeFirst();
    }
    QTextCursor end(m_field->document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
    m_field->moveCursor(QTextCursor::End);
    queuePastePiece();
}

void TextTranslator::onClear()
{
    m_pasteQueue.clear();
    setReadMode(false);
    m_field->clear();
}

void TextTranslator::refresh()
{
    const bool read = m_readMode.value();
    m_hint->setText(localization::tr(read ? QStringLiteral("tapOnWordToTranslate") : QStringLiteral("placeTextAndTranslate")));
    m_modeButton->setText(localization::tr(read ? QStringLiteral("change") : QStringLiteral("translate")));
    m_modeButton->setPainter(iconPainter(read ? PoemIcon::Refresh : PoemIcon::Translate));
    m_modeButton->updateGeometry();
    m_pasteButton->setText(localization::tr(QStringLiteral("paste")));
    m_pasteButton->setVisible(!read);
    m_clearButton->setText(localization::tr(QStringLiteral("clear")));
    m_clearButton->setVisible(m_hasText.value());
}
