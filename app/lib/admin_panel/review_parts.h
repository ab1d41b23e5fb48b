// What the panel's two review pages share: the accent colours, the action button of a
// card's footer, the empty list's view, the confirmation asked before an accept or a
// delete, and the frame every review card paints around its content.
#pragma once

#include "lib/core/utils/icons.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class FirestoreRepository;
class LiveCardList;
class QVBoxLayout;
class QHBoxLayout;

namespace review {

inline constexpr QRgb kPoemGreen = 0xFF4CC49B;
inline constexpr QRgb kCleaningBlue = 0xFF5B9BD5;
inline constexpr QRgb kRedAccent = 0xFFFF5252;
inline constexpr int kPageSize = 20;
inline constexpr int kCardGap = 12;
inline const QString kAllCaughtUp = QStringLiteral("All caught up!");

// A rounded surface of the accent at 10% holding an icon and a label in the accent; it
// darkens while pressed; a tap runs the action.
class ActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ActionButton(AppIcon icon, const QString &label, const QColor &accent, std::function<void()> action, QWidget *parent = nullptr);
    QColor accent() const { return m_accent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppIcon m_icon;
    QColor m_accent;
};

// A centred circle holding the list's icon, the list's text and "All caught up!".
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(AppIcon icon, const QString &text, QWidget *parent = nullptr);
};

// The question before an accept or a delete: the title, no body, "cancel" in grey (closes
// and does nothing) and the confirm label in the accent (starts the action without
// waiting for it, and closes). The dialog is on the root navigator.
void showConfirmDialog(const QColor &accent, const QString &title, const QString &confirmLabel, std::function<void()> confirmAction);

// A review card: its frame (corners 16, the card colour at 15%, a thin line of the text
// colour at 8%), a header row beginning with the accent's icon on its rounded square,
// the body, and the footer bar (the text colour at 4%) with the accept and delete
// buttons at its end. The card keeps 12 free below it, apart from the next one.
class ReviewCard : public QWidget {
    Q_OBJECT
public:
    ReviewCard(AppIcon icon, const QColor &accent, QWidget *parent = nullptr);

    QHBoxLayout *header() const { return m_header; }
    QVBoxLayout *body() const { return m_body; }
    // Adds the footer's two buttons; their actions ask first.
    void addReviewActions(std::function<void()> accept, std::function<void()> remove);
    ActionButton *acceptButton() const { return m_accept; }
    ActionButton *deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    QHBoxLayout *m_header;
    QVBoxLayout *m_body;
    QWidget *m_footer;
    ActionButton *m_accept = nullptr;
    ActionButton *m_delete = nullptr;
};

// A small rounded chip of text (the text colour at 60% on its 8%), painted.
class TextChip : public QWidget {
    Q_OBJECT
public:
    TextChip(const QString &text, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    // Cut with an ellipsis when the chip is too narrow for it.
    bool isElided() const { return shownText() != m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont chipFont() const;
    QString shownText() const;
    QString m_text;
};

// One review page: the live list of a collection's documents still waiting (the review
// flag false), newest "date" first, 20 more at a time; the four turning dots while
// loading, the error icon over the error's text on failure, the empty state when nothing
// waits. Each document becomes its card only when the card is made.
class ReviewPage : public QWidget {
    Q_OBJECT
public:
    using CardBuilder = std::function<QWidget *(const cloud_firestore::DocumentSnapshot &, FirestoreRepository *)>;

    ReviewPage(const QString &collection, const QString &reviewFlag, CardBuilder card, AppIcon emptyIcon, const QString &emptyText,
               FirestoreRepository *repository, QWidget *parent);

    const cloud_firestore::Query &query() const { return m_query; }
    LiveCardList *list() const { return m_list; }

    static void _showConfirmDialog(const QColor &accent, const QString &title, const QString &confirmLabel, std::function<void()> confirmAction)
    {
        showConfirmDialog(accent, title, confirmLabel, std::move(confirmAction));
    }

private:
    cloud_firestore::Query m_query;
    LiveCardList *m_list;
};

} // namespace review
