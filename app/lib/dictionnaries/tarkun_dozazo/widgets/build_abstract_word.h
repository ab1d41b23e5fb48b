// The expandable card every word entry is drawn with, and BuildWordWidget, which picks
// the card of an entry's kind. Closed, a card shows its headword (and its source
// badge); opened, the translation and the bookmark button. The opened part is made the
// first time the card opens, so long lists stay cheap to build.
#pragma once

#include "lib/models/abstract_word.h"

#include <QFont>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPainter;
class WordSaveButton;
class _CardHeader;

// What the opened card shows beside its bookmark.
struct CardBody {
    QString text;
    Qt::TextFormat format = Qt::PlainText;
    bool operator==(const CardBody &) const = default;
};

// The frame of the word and verse cards: 5 from every edge, the text colour at 5 %
// with a thin border at 6 %, corners rounded 12.
void paintCardFrame(QPainter &painter, const QWidget *card);

enum class BadgeLook { Source, Custom };

class WordCardFrame : public QWidget {
    Q_OBJECT
public:
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QString word() const { return m_word; }
    // The source badge's text; empty when the card shows none.
    QString badge() const { return m_badge; }
    const std::optional<QString> &query() const { return m_query; }

    QWidget *header() const;
    // Made when the card first opens; null before.
    QLabel *body() const { return m_body; }
    WordSaveButton *saveButton() const { return m_saveButton; }

    // What the opened card shows; made on request, whether or not the card is open.
    virtual CardBody makeBody() const = 0;

    // Refills a released card for another entry of its kind: it then shows what a card
    // made new for that entry shows (closed, its opened part made again when it opens).
    // Emits no expandedChanged.
    void refill(QString word, QString badge, std::optional<QString> query);

    // The parts are placed by the card itself (no layout to activate for each card made).
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void expandedChanged(bool expanded);

protected:
    WordCardFrame(QString word, QString badge, BadgeLook look, std::optional<QString> query, QWidget *parent);
    virtual WordSaveButton *makeSaveButton(QWidget *parent) = 0;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildContent();
    void placeChildren();
    int contentHeight(int innerWidth) const;

    QString m_word;
    QString m_badge;
    std::optional<QString> m_query;
    _CardHeader *m_header;
    QWidget *m_content = nullptr;
    QLabel *m_body = nullptr;
    WordSaveButton *m_saveButton = nullptr;
    bool m_expanded = false;
};

// The card of the entry's kind: a CustomWord gets BuildCustomWordWidget, a DunhaverWord
// BuildDunhaverWordWidget, any other BuildTarkunWordWidget; each with its source badge.
class BuildWordWidget : public QWidget {
    Q_OBJECT
public:
    BuildWordWidget(std::shared_ptr<Word> entry, std::optional<QString> query, QWidget *parent = nullptr);

    // The kind of card an entry gets (custom, second dictionary, first dictionary):
    // a card can be refilled only for an entry of its own kind.
    enum class Kind { Tarkun = 1, Dunhaver, Custom };
    static Kind kindOf(const Word &entry);
    Kind kind() const { return m_kind; }
    // Shows another entry of the same kind in this card, as a new card would; false
    // (nothing changed) for an entry of another kind.
    bool refill(std::shared_ptr<Word> entry, std::optional<QString> query);

    WordCardFrame *card() const { return m_card; }
    const std::shared_ptr<Word> &entry() const { return m_entry; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::shared_ptr<Word> m_entry;
    Kind m_kind;
    WordCardFrame *m_card;
};

namespace cards {
// The fonts a card's closed row draws with, from the card's own font: the headword's and
// each look of badge (with the texts the badges show).
std::vector<std::pair<QFont, QString>> closedRowFonts(const QFont &base);
// The query as the cards search it: the palochka rule of the search field
// (Utils::placePalotchkInQuery), blanks kept; empty when there is no query (an empty query counts as none).
std::optional<QString> normalisedQuery(const std::optional<QString> &query);
} // namespace cards
