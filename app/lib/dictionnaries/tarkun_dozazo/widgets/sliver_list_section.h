// Groups of search results, each under a coloured header that stays pinned at the top
// of the view while its entries scroll under it, until the next group's header pushes
// it away; and the lazy view that holds such groups, one row per header and per entry.
#pragma once

#include "lib/core/widgets/lazy_list_view.h"

#include <QColor>
#include <QString>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

// The coloured box of a section: 5 from the left and right, corners rounded 10, the
// title in white and the optional trailing view at its end; 5 below it before the
// first entry. Painted; an invalid colour paints the theme's primary colour.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(QColor colour, QString title, QWidget *trailing, QWidget *parent = nullptr);
    const QString &title() const { return m_title; }
    // The colour drawn now.
    QColor colour() const;
    QWidget *trailing() const { return m_trailing; }
    // Shows another section's look in this header (its trailing view kept).
    void refill(QColor colour, QString title);
    // The coloured box itself (the row is 5 taller).
    static int boxHeight();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_colour;
    QString m_title;
    QWidget *m_trailing;
    // The last look drawn, and what it was drawn from.
    QPixmap m_picture;
    QColor m_pictureColour;
    QString m_pictureTitle;
    int m_pictureTrailing = -1;
    QFont m_pictureFont;
};

// One group of results: the header's look and its entries, made as they come near.
struct Section {
    // Invalid: the theme's primary colour, following a change of theme.
    QColor colour;
    QString title;
    // The text of the tag at the header's end ("Quran"); empty for none.
    QString tag;
    int count = 0;
    // Makes the entry's widget; `reuse` is a released widget of the entry's kind (of
    // this or an earlier list of sections) to fill again and return, or null.
    std::function<QWidget *(int index, QWidget *reuse)> entry;
    // The kind of the entry's widget (widgets of one kind are reused for each other);
    // unset: all entries of all sections without one share a kind.
    std::function<int(int index)> kind;
};

// The "Quran" tag at the end of the verses' header.
class _SectionTag : public QWidget {
    Q_OBJECT
public:
    explicit _SectionTag(QString text, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    void setText(QString text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The scroll view of the sections, one after another. Released headers and entries
// are kept by kind and filled again for the rows of later sections: a new list of
// sections mostly refills the widgets of the one before.
class SectionScrollView : public LazyListView {
    Q_OBJECT
public:
    explicit SectionScrollView(QWidget *parent = nullptr);
    // Replaces what is shown, from the top.
    void setSections(std::vector<Section> sections);
    // The same, over several events: the rows come in order, at most `rowsPerEvent` at a
    // time and fewer when their cards take long to make (as they come into view), until
    // the view is full; then the rest at once. The rows still to come hold their
    // estimated place meanwhile, so the scroll bar is the whole list's from the first
    // event. Ends with allRowsShown(); a later setSections or showSections drops what is
    // still to come.
    void showSections(std::vector<Section> sections, int rowsPerEvent);
    // True once every row of the sections is in the list.
    bool allRowsShown() const { return rowCount() == m_totalRows; }
    // Gets a hidden view that has shown nothing yet ready for its first sections, as it
    // will be shown at `size`: polished, its scroll bar drawn once, the widgets of
    // `samples` made, drawn once and kept for reuse, and the glyphs its headers and
    // cards draw made once; each part in an event of its own after this one (the first
    // paint of a bar, header or card and the first use of a glyph each cost a few
    // milliseconds in the first results' paint otherwise). A list of sections shown
    // meanwhile ends it.
    void prepare(std::vector<Section> samples, QSize size);
    // True once the parts prepare() started are done.
    bool isPrepared() const { return m_prepareStep < 0; }
    // The height held after the rows for those still to come (0 once all are in).
    int heightToCome() const { return m_toCome->minimumHeight(); }
    int sectionCount() const { return int(m_sections.size()); }
    const Section &section(int index) const { return m_sections.at(std::size_t(index)); }
    QStringList titles() const;
    // The colour the section's header draws with (its own or the theme's primary).
    QColor colourOf(int index) const;

    int headerRow(int section) const { return m_firstRows.at(std::size_t(section)); }
    int entryRow(int section, int index) const { return headerRow(section) + 1 + index; }
    // The header's and an entry's widget when built now, else null.
    SectionHeader *header(int section) const;
    QWidget *entry(int section, int index) const;
    // The section whose header is at the top of the view now; -1 when none.
    int pinnedSection() const;

private:
    void adopt(std::vector<Section> sections);
    // The estimated height of the rows from `fromRow` up to `toRow` (not included).
    int estimatedHeight(int fromRow, int toRow) const;
    void showNextRowsLater();
    void showMoreRows();
    // Adds up to `most` rows, one at a time while a step's time lasts.
    void showRows(int most);
    // Adds `count` rows, the place of the rows still to come shrinking by theirs.
    void addRows(int count);
    // The section of a row and the entry's index in it (-1 for the header).
    std::pair<int, int> locate(int row) const;
    int kindOfRow(int row) const;
    QWidget *buildRow(int row, QWidget *reuse);

    std::vector<Section> m_sections;
    std::vector<int> m_firstRows;
    int m_totalRows = 0;
    int m_rowsPerEvent = 0;
    QWidget *m_toCome = nullptr;
    // Taken by each new list of sections: a later step of an older list does nothing.
    quint64 m_generation = 0;
    void prepareNext();
    // Draws a part of the view (as far as it is in the view) into a scratch image.
    void drawOnce(QWidget *part);
    // The next part prepare() does (0 before it started, -1 once done), the sections it
    // makes widgets for, and the list of sections it showed them in.
    int m_prepareStep = 0;
    std::vector<Section> m_samples;
    quint64 m_prepareGeneration = 0;
    int m_prepareWaits = 0;
};
