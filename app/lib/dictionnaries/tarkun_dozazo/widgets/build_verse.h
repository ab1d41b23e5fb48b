// The card of a verse found by the search: its text and reference, the query marked on
// a tinted background. Not expandable, no bookmark.
#pragma once

#include "lib/models/verse.h"

#include <QWidget>

#include <optional>

class QLabel;

class BuildVerseWidget : public QWidget {
    Q_OBJECT
public:
    BuildVerseWidget(Verse verse, std::optional<QString> query = std::nullopt, QWidget *parent = nullptr);

    const Verse &verse() const { return m_verse; }
    // Shows another verse in this card, as a new card for it would.
    void setVerse(Verse verse, std::optional<QString> query);
    QLabel *label() const { return m_label; }
    // The text shown: the verse, then " [reference]" when it has one.
    static QString shownText(const Verse &verse);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fill();

    Verse m_verse;
    std::optional<QString> m_query;
    QLabel *m_label;
};
