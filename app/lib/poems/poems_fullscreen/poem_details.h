// PoemDetails: the page of one poem in the full-screen sequence. Title, author, the
// like, share and report actions, the poem's text (selectable, its menu opening the
// word sheet for the selection with "Гочдан"), the publisher's link and, when the poem
// has a recording, its player.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

#include <memory>

#include <QMenu>
class PaintedText;
class Poem;
class PlayerWidget;
class RoundIconButton;

namespace poems {

namespace fullscreen {
class BuildLikeButton;
class ReportButton;
} // namespace fullscreen

// The poem's text: read-only, selectable with mouse and keyboard, lines centred; its
// menu starts with the look-up of the selection.
class _PoemText : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 350;
    static constexpr int kMaxHeight = 450;
    static inline const QString kLookUpLabel = QStringLiteral("Гочдан");

    explicit _PoemText(const QString &text, QWidget *parent = nullptr);

    // The selected part of the text as the reader sees it (line breaks kept).
    QString selectedText() const;
    // The menu for the selection: the look-up first (when something is selected), then
    // the standard items.
    QMenu *selectionMenu(const QPoint &position);
    // The menu shown now; null when none is open.
    QMenu *openMenu() const { return m_menu; }
    QSize sizeHint() const override;

signals:
    void lookUpRequested(const QString &selection);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Lays the rest of the text out before a press, a drag or a menu looks up where it is.
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();
    // Whether the text is laid out to its end.
    bool laidOutWhole() const;
    // Lays out the next lines of the text, for at most about a millisecond; false when
    // nothing more could be laid out.
    bool layOutSlice();

    QPointer<QMenu> m_menu;
};

class PoemDetails : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActionRowWidth = 200;

    explicit PoemDetails(const std::shared_ptr<Poem> &poem, QWidget *parent = nullptr);
    // A page of its own copy of the record.
    explicit PoemDetails(const Poem &poem, QWidget *parent = nullptr);

    const std::shared_ptr<Poem> &poem() const { return m_poem; }

    // The content as the page shows it: stored "\n" pairs as line breaks, then the
    // capital palochka, the Cyrillic І, "|" and "1" as the small palochka.
    static QString pageText(const QString &content);
    // What the share button hands the share sheet: "<title> <content>\nDownload the
    // app: <link>", title and content with the palochka forms, "|" and "1" as "l".
    static QString shareText(const QString &title, const QString &content, const QString &websiteLink);

    PaintedText *titleLabel() const { return m_title; }
    PaintedText *authorLabel() const { return m_author; }
    fullscreen::BuildLikeButton *likeButton() const { return m_like; }
    RoundIconButton *shareButton() const { return m_share; }
    fullscreen::ReportButton *reportButton() const { return m_report; }
    _PoemText *text() const { return m_text; }
    // Null when the poem has no social link.
    PaintedText *socialLink() const { return m_socialLink; }
    // Null when the poem has no recording.
    PlayerWidget *player() const { return m_player; }

    // Opens the word sheet for the selected text (the menu's first item).
    void lookUp(const QString &selection);
    // The word sheet closed: ends its search.
    void onBottomSheetClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void share();
    // Shows the page's scroll bar only while the content is taller than the page.
    void placeScrollBar();

    std::shared_ptr<Poem> m_poem;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    PaintedText *m_title = nullptr;
    PaintedText *m_author = nullptr;
    fullscreen::BuildLikeButton *m_like = nullptr;
    RoundIconButton *m_share = nullptr;
    fullscreen::ReportButton *m_report = nullptr;
    _PoemText *m_text = nullptr;
    PaintedText *m_socialLink = nullptr;
    PlayerWidget *m_player = nullptr;
};

} // namespace poems
