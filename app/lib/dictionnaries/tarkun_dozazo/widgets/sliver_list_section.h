// A group of search results under a coloured header that stays pinned at the top of
// the scroll view while its entries scroll under it, until the next group's header
// pushes it away; and the scroll view that holds such groups.
#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QWidget>

class QVBoxLayout;

// The coloured box of a section: 5 from the left and right, corners rounded 10, the
// title in white and the optional trailing view at its end.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(QColor colour, QString title, QWidget *trailing, QWidget *parent);
    const QString &title() const { return m_title; }
    QColor colour() const { return m_colour; }
    QWidget *trailing() const { return m_trailing; }
    void setColour(QColor colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_colour;
    QString m_title;
    QWidget *m_trailing;
};

class Section : public QWidget {
    Q_OBJECT
public:
    // The section takes the entries and the trailing view.
    Section(QColor colour, QList<QWidget *> entries, QString title, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QString title() const { return m_header->title(); }
    QColor colour() const { return m_header->colour(); }
    void setColour(QColor colour) { m_header->setColour(colour); }
    SectionHeader *header() const { return m_header; }
    const QList<QWidget *> &entries() const { return m_entries; }

    // How far the header is moved down inside the section (to stay in sight).
    int pinOffset() const { return m_pinOffset; }
    void setPinOffset(int offset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeHeader();

    SectionHeader *m_header;
    QList<QWidget *> m_entries;
    int m_pinOffset = 0;
};

// The "Quran" tag at the end of the verses' header.
class _SectionTag : public QWidget {
    Q_OBJECT
public:
    explicit _SectionTag(QString text, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The scroll view of the sections, one after another.
class SectionScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit SectionScrollView(QWidget *parent = nullptr);
    void addSection(Section *section);
    const QList<Section *> &sections() const { return m_sections; }
    // The section whose header is at the top of the view now; null when none.
    Section *pinnedSection() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pinHeaders();

    QWidget *m_content;
    QVBoxLayout *m_column;
    QList<Section *> m_sections;
};
