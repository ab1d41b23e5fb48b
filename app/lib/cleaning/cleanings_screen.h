// The language-cleaning board: the accepted word pairs as flip cards in a live list,
// newest first, a swap of the language shown first, and the dialog that sends a new
// proposal. The screen widget holds its state for its whole life: the flags, the two
// words typed (kept between openings of the dialog) and the board's query.
#pragma once

#include "lib/cleaning/sentence.h"
#include "packages/cloud_firestore/cloud_firestore.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class FirestoreRepository;
class LiveCardList;
class QPainter;
class RoundedLoadingButton;

namespace router { class Route; }

// One face of a word card: the word, its language tag ("RU" or "CE"), the language's
// accent colour and the text colour.
struct _FlipSide {
    QString word;
    QString tag;
    QColor accent;
    QColor textColor;

    void paint(QPainter &painter, const QRectF &box, const QFont &baseFont) const;
    bool operator==(const _FlipSide &) const = default;
};

// A word pair's card: the front face up at first; a tap turns it horizontally to the
// other face in 500 ms. 100 high with 10 free below.
class CleaningFlipCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFaceHeight = 100;
    static constexpr int kGapBelow = 10;
    static constexpr int kFlipMs = 500;

    CleaningFlipCard(_FlipSide front, _FlipSide back, QWidget *parent = nullptr);

    const _FlipSide &front() const { return m_front; }
    const _FlipSide &back() const { return m_back; }
    void setSides(_FlipSide front, _FlipSide back);
    bool isFrontUp() const { return m_frontUp; }
    // The face the user sees now (the one turning in while the card turns past its middle).
    const _FlipSide &visibleSide() const;
    bool isFlipping() const { return m_turn.state() == QAbstractAnimation::Running; }
    void flip();

    QSize sizeHint() const override { return {400, kFaceHeight + kGapBelow}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    _FlipSide m_front;
    _FlipSide m_back;
    bool m_frontUp = true;
    QVariantAnimation m_turn; // 0: front up, 1: back up
};

class Cleaning : public QWidget {
    Q_OBJECT
public:
    // Russian faces and Chechen faces.
    static constexpr QRgb kRussianAccent = 0xFFCD5C5C;
    static constexpr QRgb kChechenAccent = 0xFF5CB85C;
    static constexpr int kPageSize = 12;
    static constexpr int kMaxWordLength = 50;
    static inline const QString kTitle = QStringLiteral("Леррина вайх хедийна цхьадолу ладаме дешнаш");
    // Its sixth character is the Latin capital I standing for the palochka.
    static inline const QString kDialogTitle = QStringLiteral("Дош тIетоха");

    // The repository sends the proposals; the default one when none is given.
    explicit Cleaning(QWidget *parent = nullptr, FirestoreRepository *repository = nullptr);
    ~Cleaning() override;

    bool isRussianFirst() const { return m_russianFirst; }
    bool isInProgress() const { return m_inProgress; }
    const QString &russianText() const { return m_russianText; }
    const QString &chechenText() const { return m_chechenText; }
    // Collection "cleanings", reviewed pairs only, newest "date" first.
    const cloud_firestore::Query &boardQuery() const { return m_query; }

    // The faces of a pair's card under the current language order.
    std::pair<_FlipSide, _FlipSide> sidesFor(const Sentence &sentence) const;

    // The live paged list of the board.
    QWidget *buildWordList();
    LiveCardList *board() const { return m_board; }
    // Opens the proposal dialog on the root navigator.
    void showAddWordDialog();
    // The dialog open now, if any.
    QWidget *addWordDialog() const;

    void swapLanguages();

signals:
    void languagesSwapped(bool russianFirst);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> sendProposal(QPointer<RoundedLoadingButton> button, QPointer<router::Route> dialogRoute);
    void placeAddButton();

    FirestoreRepository *m_repository;
    bool m_russianFirst = true;
    bool m_inProgress = false;
    QString m_russianText;
    QString m_chechenText;
    cloud_firestore::Query m_query;
    QPointer<RoundedLoadingButton> m_sendButton;
    QPointer<router::Route> m_dialogRoute;
    QWidget *m_body = nullptr;
    LiveCardList *m_board = nullptr;
    QWidget *m_addButton = nullptr;
};
